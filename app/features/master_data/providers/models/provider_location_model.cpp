#include "features/master_data/providers/models/provider_location_model.h"

#include "core/data/row_reader.h"

namespace korvan {

ProviderLocationModel ProviderLocationModel::fromMap(const QJsonObject &r)
{
    ProviderLocationModel l;
    l.id = row::requiredText(r, QStringLiteral("id"));
    l.providerId = row::requiredText(r, QStringLiteral("provider_id"));
    l.companyId = row::requiredText(r, QStringLiteral("company_id"));
    l.name = row::requiredText(r, QStringLiteral("name"));
    l.address = row::requiredText(r, QStringLiteral("address"));
    l.city = row::requiredText(r, QStringLiteral("city"));
    l.zipCode = row::requiredText(r, QStringLiteral("zip_code"));
    l.province = row::requiredText(r, QStringLiteral("province"));
    l.contactPerson = row::optionalText(r, QStringLiteral("contact_person"));
    l.isMain = row::flagOr(r, QStringLiteral("is_main"), false);
    return l;
}

QJsonObject ProviderLocationModel::toMap() const
{
    QJsonObject m{
        {QStringLiteral("provider_id"), providerId},
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("name"), name},
        {QStringLiteral("address"), address},
        {QStringLiteral("city"), city},
        {QStringLiteral("zip_code"), zipCode},
        {QStringLiteral("province"), province},
        {QStringLiteral("contact_person"), row::nullable(contactPerson)},
        {QStringLiteral("is_main"), isMain},
    };
    if (id)
        m.insert(QStringLiteral("id"), *id);
    return m;
}

ProviderLocationModel ProviderLocationModel::copyWith(const Changes &x) const
{
    ProviderLocationModel l = *this;
    l.providerId = x.providerId.value_or(providerId);
    l.companyId = x.companyId.value_or(companyId);
    l.isMain = x.isMain.value_or(isMain);
    return l;
}

} // namespace korvan
