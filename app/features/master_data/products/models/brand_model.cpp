/*
 * Ties each member of a brand to its column in one list, built on the first call and shared
 * afterwards; a new member needs an entry here to be read or stored.
 */
#include "features/master_data/products/models/brand_model.h"

#include "features/master_data/products/models/catalogue_name_column.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

const Columns<BrandModel> &BrandModel::columns()
{
    using B = BrandModel;
    static const Columns<B> list{
        column::requiredId(&B::id),
        column::catalogueName(u"name"_s, &B::name),
        column::requiredText(u"company_id"_s, &B::companyId),
        column::flag(u"is_active"_s, &B::isActive, true),
        column::dateTime(u"created_at"_s, &B::createdAt),
    };
    return list;
}

} // namespace korvan
