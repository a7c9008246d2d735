/*
 * Maps the two small records of the provider form to their table columns, each list being built on
 * the first call and shared by later ones.
 */
#include "features/master_data/providers/models/store_choice.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

const Columns<StoreChoice> &StoreChoice::columns()
{
    static const Columns<StoreChoice> list{
        column::requiredId(&StoreChoice::id),
        column::requiredText(u"name"_s, &StoreChoice::name),
    };
    return list;
}

const Columns<ProviderStoreLink> &ProviderStoreLink::columns()
{
    // Only store_id is listed, so the link's other columns play no part in this record.
    static const Columns<ProviderStoreLink> list{
        column::requiredText(u"store_id"_s, &ProviderStoreLink::storeId),
    };
    return list;
}

} // namespace korvan
