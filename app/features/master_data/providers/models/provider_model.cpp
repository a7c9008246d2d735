#include "features/master_data/providers/models/provider_model.h"

#include "core/data/row_reader.h"

#include <QJsonArray>

namespace korvan {

ProviderModel ProviderModel::fromMap(const QJsonObject &r)
{
    ProviderModel p;
    p.id = row::requiredText(r, QStringLiteral("id"));
    p.companyId = row::requiredText(r, QStringLiteral("company_id"));
    p.name = row::requiredText(r, QStringLiteral("name"));
    p.isActive = row::flagOr(r, QStringLiteral("is_active"), true);
    p.colorHex = row::optionalText(r, QStringLiteral("color_hex"));
    p.businessName = row::optionalText(r, QStringLiteral("business_name"));
    p.vatNumber = row::optionalText(r, QStringLiteral("vat_number"));
    p.fiscalCode = row::optionalText(r, QStringLiteral("fiscal_code"));
    p.sdiCode = row::optionalText(r, QStringLiteral("sdi_code"));
    p.emailPec = row::optionalText(r, QStringLiteral("email_pec"));
    p.legalAddress = row::optionalText(r, QStringLiteral("legal_address"));
    p.legalCity = row::optionalText(r, QStringLiteral("legal_city"));
    p.legalZip = row::optionalText(r, QStringLiteral("legal_zip"));
    p.legalProvince = row::optionalText(r, QStringLiteral("legal_province"));
    for (const QString &text : row::textList(r, QStringLiteral("roles")))
        if (const auto role = providerRoleFromString(text))
            p.roles.append(*role);
    if (const auto embedded = row::optionalArray(r, QStringLiteral("provider_locations"))) {
        QList<ProviderLocationModel> locations;
        for (const QJsonValue entry : *embedded)
            locations.append(ProviderLocationModel::fromMap(entry.toObject()));
        p.locations = std::move(locations);
    }
    return p;
}

QJsonObject ProviderModel::toMap() const
{
    QJsonArray roleNames;
    for (const ProviderRole role : roles)
        roleNames.append(providerRoleName(role));
    QJsonObject m{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("name"), name},
        {QStringLiteral("is_active"), isActive},
        {QStringLiteral("color_hex"), row::nullable(colorHex)},
        {QStringLiteral("business_name"), row::nullable(businessName)},
        {QStringLiteral("vat_number"), row::nullable(vatNumber)},
        {QStringLiteral("fiscal_code"), row::nullable(fiscalCode)},
        {QStringLiteral("sdi_code"), row::nullable(sdiCode)},
        {QStringLiteral("email_pec"), row::nullable(emailPec)},
        {QStringLiteral("legal_address"), row::nullable(legalAddress)},
        {QStringLiteral("legal_city"), row::nullable(legalCity)},
        {QStringLiteral("legal_zip"), row::nullable(legalZip)},
        {QStringLiteral("legal_province"), row::nullable(legalProvince)},
        {QStringLiteral("roles"), roleNames},
    };
    if (id && !id->trimmed().isEmpty())
        m.insert(QStringLiteral("id"), *id);
    return m;
}

ProviderModel ProviderModel::copyWith(const Changes &x) const
{
    ProviderModel p = *this;
    p.companyId = x.companyId.value_or(companyId);
    p.name = x.name.value_or(name);
    if (x.colorHex)
        p.colorHex = (*x.colorHex)();
    if (x.businessName) p.businessName = x.businessName;
    if (x.vatNumber) p.vatNumber = x.vatNumber;
    if (x.fiscalCode) p.fiscalCode = x.fiscalCode;
    if (x.sdiCode) p.sdiCode = x.sdiCode;
    if (x.emailPec) p.emailPec = x.emailPec;
    p.roles = x.roles.value_or(roles);
    if (x.locations) p.locations = x.locations;
    return p;
}

QColor ProviderModel::displayColor() const
{
    constexpr QRgb blueGrey = 0xFF607D8B;
    if (!colorHex || colorHex->isEmpty())
        return QColor::fromRgba(blueGrey);
    QString digits = *colorHex;
    digits.remove(QLatin1Char('#'));
    bool ok = false;
    const uint argb = (QStringLiteral("FF") + digits).toUInt(&ok, 16);
    // Anything that is not a hexadecimal colour shows as the default colour.
    return QColor::fromRgba(ok ? argb : blueGrey);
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
