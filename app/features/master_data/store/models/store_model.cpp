#include "features/master_data/store/models/store_model.h"

#include "core/data/row_reader.h"

namespace korvan {

StoreModel StoreModel::fromMap(const QJsonObject &r)
{
    StoreModel s;
    s.id = row::requiredText(r, QStringLiteral("id"));
    s.name = row::requiredText(r, QStringLiteral("name"));
    s.companyId = row::requiredText(r, QStringLiteral("company_id"));
    s.isActive = row::flagOr(r, QStringLiteral("is_active"), true);
    s.address = row::requiredText(r, QStringLiteral("address"));
    s.zipCode = row::requiredText(r, QStringLiteral("zip_code"));
    s.city = row::requiredText(r, QStringLiteral("city"));
    s.province = row::requiredText(r, QStringLiteral("province"));
    s.associatedProviders =
        row::embeddedRecords<ProviderModel>(r, QStringLiteral("associated_providers"), QStringLiteral("provider"));
    s.associatedStaff =
        row::embeddedRecords<StaffMemberModel>(r, QStringLiteral("associated_staff"), QStringLiteral("staff_member"));
    s.defaultProviderId = row::optionalText(r, QStringLiteral("default_provider_id"));
    return s;
}

QJsonObject StoreModel::toMap() const
{
    QJsonObject m{
        {QStringLiteral("name"), name},
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("is_active"), isActive},
        {QStringLiteral("address"), address},
        {QStringLiteral("zip_code"), zipCode},
        {QStringLiteral("city"), city},
        {QStringLiteral("province"), province},
        {QStringLiteral("default_provider_id"), row::nullable(defaultProviderId)},
    };
    if (id)
        m.insert(QStringLiteral("id"), *id);
    return m;
}

StoreModel StoreModel::copyWith(const Changes &x) const
{
    StoreModel s = *this;
    s.name = x.name.value_or(name);
    s.companyId = x.companyId.value_or(companyId);
    s.address = x.address.value_or(address);
    s.zipCode = x.zipCode.value_or(zipCode);
    s.city = x.city.value_or(city);
    s.province = x.province.value_or(province);
    return s;
}

} // namespace korvan
