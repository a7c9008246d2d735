/*
 * Ties each member of a model to its column in one shared list. The composed name is read but
 * never written, so a model can be saved with it empty.
 */
#include "features/master_data/products/models/model_model.h"

#include "features/master_data/products/models/catalogue_name_column.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

const Columns<ModelModel> &ModelModel::columns()
{
    using M = ModelModel;
    static const Columns<M> list{
        column::requiredId(&M::id),
        column::catalogueName(u"name"_s, &M::name),
        column::composedName(u"name_with_brand"_s, &M::nameWithBrand),
        column::requiredText(u"brand_id"_s, &M::brandId),
        column::flag(u"is_active"_s, &M::isActive, true),
        column::dateTime(u"created_at"_s, &M::createdAt),
    };
    return list;
}

} // namespace korvan
