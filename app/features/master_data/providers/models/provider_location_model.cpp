/*
 * Maps the fields of a provider location to the column names of its record, in one table for
 * reading and writing.
 */
#include "features/master_data/providers/models/provider_location_model.h"

#include "core/data/record.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

const Columns<ProviderLocationModel> &ProviderLocationModel::columns()
{
    using L = ProviderLocationModel;
    // Built on the first call and shared afterwards, so the returned reference stays valid. The
    // repository's locationRow removes provider_id and company_id by these exact names; renaming
    // them here means renaming them there.
    static const Columns<L> list{
        column::requiredId(&L::id),
        column::requiredText(u"provider_id"_s, &L::providerId),
        column::requiredText(u"company_id"_s, &L::companyId),
        column::requiredText(u"name"_s, &L::name),
        column::requiredText(u"address"_s, &L::address),
        column::requiredText(u"city"_s, &L::city),
        column::requiredText(u"zip_code"_s, &L::zipCode),
        column::requiredText(u"province"_s, &L::province),
        column::optionalText(u"contact_person"_s, &L::contactPerson),
        column::flag(u"is_main"_s, &L::isMain, false),
    };
    return list;
}

} // namespace korvan
