/*
 * Maps a provider's fields, roles and embedded locations to their record columns, and derives its
 * display colour from the stored hex text.
 */
#include "features/master_data/providers/models/provider_model.h"

#include "core/data/record.h"
#include "core/theme/hex_colour.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

const Columns<ProviderModel> &ProviderModel::columns()
{
    using P = ProviderModel;
    // A local static, built once on first use, so callers may keep the reference. Roles need a
    // function for each direction because they are stored as names. The provider_locations key
    // must match the embed in the repository's selects, or the locations would not be found in the
    // answer.
    static const Columns<P> list{
        column::requiredId(&P::id),
        column::requiredText(u"company_id"_s, &P::companyId),
        column::requiredText(u"name"_s, &P::name),
        column::flag(u"is_active"_s, &P::isActive, true),
        column::optionalText(u"color_hex"_s, &P::colorHex),
        column::optionalText(u"business_name"_s, &P::businessName),
        column::optionalText(u"vat_number"_s, &P::vatNumber),
        column::optionalText(u"fiscal_code"_s, &P::fiscalCode),
        column::optionalText(u"sdi_code"_s, &P::sdiCode),
        column::optionalText(u"email_pec"_s, &P::emailPec),
        column::optionalText(u"legal_address"_s, &P::legalAddress),
        column::optionalText(u"legal_city"_s, &P::legalCity),
        column::optionalText(u"legal_zip"_s, &P::legalZip),
        column::optionalText(u"legal_province"_s, &P::legalProvince),
        column::enumerationList(u"roles"_s, &P::roles, &providerRoleFromString, &providerRoleName),
        column::embedded(u"provider_locations"_s, &P::locations),
    };
    return list;
}

QColor ProviderModel::displayColor() const
{
    // A provider without a colour passes an empty string, leaving the choice for that case to
    // opaqueColourOfHex.
    return opaqueColourOfHex(colorHex.value_or(QString()));
}

} // namespace korvan
