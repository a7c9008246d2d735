#include "features/master_data/providers/models/provider_model.h"

#include "core/data/record.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

const Columns<ProviderModel> &ProviderModel::columns()
{
    using P = ProviderModel;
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

namespace {
constexpr QRgb kBlueGrey = 0xFF607D8B;
} // namespace

QColor opaqueColourOfHex(const QString &hex)
{
    QString digits = hex;
    digits.remove(QLatin1Char('#'));
    bool ok = false;
    const uint argb = (QStringLiteral("FF") + digits).toUInt(&ok, 16);
    return QColor::fromRgba(ok && !digits.isEmpty() ? argb : kBlueGrey);
}

QColor ProviderModel::displayColor() const
{
    return opaqueColourOfHex(colorHex.value_or(QString()));
}

namespace ProviderCompatibility {

bool supportsOperationType(const ProviderModel &provider, OperationType type)
{
    const auto has = [&provider](ProviderRole role) { return provider.roles.contains(role); };
    switch (type) {
    case OperationType::al:
    case OperationType::mnp:
    case OperationType::cb:
    case OperationType::upselling:
        return has(ProviderRole::mobile);
    case OperationType::nip:
    case OperationType::fwa:
        return has(ProviderRole::landline);
    case OperationType::unica:
    case OperationType::business:
        return has(ProviderRole::landline) || has(ProviderRole::mobile);
    case OperationType::energy:
        return has(ProviderRole::energy);
    case OperationType::fin:
        return has(ProviderRole::financing);
    case OperationType::entertainment:
        return has(ProviderRole::entertainment);
    case OperationType::telepass:
        return has(ProviderRole::telepass);
    case OperationType::ricontatto:
    case OperationType::altro:
        return true;
    }
    return false;
}

} // namespace ProviderCompatibility

} // namespace korvan
