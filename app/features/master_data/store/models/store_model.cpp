/*
 * Ties each field of a store to its column name in one table.
 */
#include "features/master_data/store/models/store_model.h"

#include "core/data/record.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

const Columns<StoreModel> &StoreModel::columns()
{
    // Built on the first call and shared by all later ones, so the returned reference stays good.
    // The names of the two linked columns, outer and inner, must equal the aliases in
    // StoreRepository::kCompanyStoreSelect.
    static const Columns<StoreModel> list{
        column::requiredId(&StoreModel::id),
        column::requiredText(u"name"_s, &StoreModel::name),
        column::requiredText(u"company_id"_s, &StoreModel::companyId),
        column::flag(u"is_active"_s, &StoreModel::isActive, true),
        column::requiredText(u"address"_s, &StoreModel::address),
        column::requiredText(u"zip_code"_s, &StoreModel::zipCode),
        column::requiredText(u"city"_s, &StoreModel::city),
        column::requiredText(u"province"_s, &StoreModel::province),
        column::linked(u"associated_providers"_s, u"provider"_s, &StoreModel::associatedProviders),
        column::linked(u"associated_staff"_s, u"staff_member"_s, &StoreModel::associatedStaff),
        column::optionalText(u"default_provider_id"_s, &StoreModel::defaultProviderId),
    };
    return list;
}

} // namespace korvan
