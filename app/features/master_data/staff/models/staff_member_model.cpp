#include "features/master_data/staff/models/staff_member_model.h"

#include "core/data/row_reader.h"

namespace korvan {

namespace {

QString normalisedTitle(const std::optional<QString> &jobTitle)
{
    return jobTitle.value_or(QString()).trimmed().toLower();
}

} // namespace

StaffMemberModel StaffMemberModel::fromMap(const QJsonObject &r)
{
    StaffMemberModel s;
    s.id = row::optionalText(r, QStringLiteral("id"));
    s.companyId = row::textOr(r, QStringLiteral("company_id"));
    s.userId = row::textOr(r, QStringLiteral("user_id"));
    s.name = row::textOr(r, QStringLiteral("name"));
    s.email = row::optionalText(r, QStringLiteral("email"));
    s.phoneNumber = row::optionalText(r, QStringLiteral("phone_number"));
    s.jobTitle = row::optionalText(r, QStringLiteral("job_title"));
    s.systemRole = systemRoleFromString(row::optionalText(r, QStringLiteral("system_role")));
    s.isActive = row::flagOr(r, QStringLiteral("is_active"), true);
    s.hasJoined = row::flagOr(r, QStringLiteral("has_joined"), false);
    s.assignedStoreIds = row::textList(r, QStringLiteral("assigned_store_ids"));
    s.assignedStores = row::embeddedRecords<StoreModel>(r, QStringLiteral("store_assignments"), QStringLiteral("stores"));
    return s;
}

QJsonObject StaffMemberModel::toMap() const
{
    QJsonObject m{
        {QStringLiteral("company_id"), companyId},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("name"), name},
        {QStringLiteral("system_role"), systemRoleName(systemRole)},
        {QStringLiteral("is_active"), isActive},
        {QStringLiteral("has_joined"), hasJoined},
    };
    const auto putWhenSet = [&m](const char *key, const std::optional<QString> &value) {
        if (value)
            m.insert(QLatin1String(key), *value);
    };
    putWhenSet("id", id);
    putWhenSet("email", email);
    putWhenSet("phone_number", phoneNumber);
    putWhenSet("job_title", jobTitle);
    return m;
}

StaffMemberModel StaffMemberModel::copyWith(const Changes &x) const
{
    StaffMemberModel s = *this;
    s.companyId = x.companyId.value_or(companyId);
    s.userId = x.userId.value_or(userId);
    s.name = x.name.value_or(name);
    if (x.email) s.email = x.email;
    if (x.jobTitle) s.jobTitle = x.jobTitle;
    s.systemRole = x.systemRole.value_or(systemRole);
    s.isActive = x.isActive.value_or(isActive);
    s.hasJoined = x.hasJoined.value_or(hasJoined);
    return s;
}

bool StaffMemberModel::isManagerOrTitolare() const
{
    const QString title = normalisedTitle(jobTitle);
    return title.contains(QLatin1String("manager")) || title.contains(QLatin1String("titolare"));
}

bool StaffMemberModel::canViewRicontattiFocus() const
{
    return isManagerOrTitolare() || systemRole == SystemRole::admin;
}

bool StaffMemberModel::isExcludedFromControlledStaff() const
{
    if (!isActive)
        return true;
    return isManagerOrTitolare() || normalisedTitle(jobTitle).contains(QLatin1String("tester"));
}

// Defined here, where StoreModel is complete, because the two records hold lists of each other.
bool StaffMemberModel::operator==(const StaffMemberModel &) const = default;

} // namespace korvan
