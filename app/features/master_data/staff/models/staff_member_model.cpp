/*
 * Maps a staff_members row to and from StaffMemberModel through one column list, and answers
 * questions about a member's standing from the job title, the role and the active flag. The title
 * tests share one normalised form, so case and outer blanks never matter.
 */
#include "features/master_data/staff/models/staff_member_model.h"

#include "core/data/record.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

QString normalisedTitle(const std::optional<QString> &jobTitle)
{
    // " Store Manager " becomes "store manager"; an absent title becomes empty text, which
    // contains none of the words looked for.
    return jobTitle.value_or(QString()).trimmed().toLower();
}

// A member without an account has none: its empty id is written as null, never as a text.
Column<StaffMemberModel> accountColumn()
{
    // Only the writing is replaced; reading stays that of an ordinary text column.
    Column<StaffMemberModel> column = column::text(u"user_id"_s, &StaffMemberModel::userId);
    column.write = [](const StaffMemberModel &member) -> std::optional<QJsonValue> {
        return member.userId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(member.userId);
    };
    return column;
}

} // namespace

const Columns<StaffMemberModel> &StaffMemberModel::columns()
{
    using S = StaffMemberModel;
    // Built at the first call and shared from then on, so the returned reference stays valid. The
    // last entry depends on the names in StaffRepository::kRegisterSelect.
    static const Columns<S> list{
        column::id(&S::id),
        column::text(u"company_id"_s, &S::companyId),
        accountColumn(),
        column::text(u"name"_s, &S::name),
        column::omittedWhenNull(column::optionalText(u"email"_s, &S::email)),
        column::omittedWhenNull(column::optionalText(u"phone_number"_s, &S::phoneNumber)),
        column::omittedWhenNull(column::optionalText(u"job_title"_s, &S::jobTitle)),
        column::enumeration(u"system_role"_s, &S::systemRole, &systemRoleFromString, &systemRoleName),
        column::flag(u"is_active"_s, &S::isActive, true),
        column::flag(u"has_joined"_s, &S::hasJoined, false),
        column::readOnly(column::textList(u"assigned_store_ids"_s, &S::assignedStoreIds)),
        column::linked(u"store_assignments"_s, u"stores"_s, &S::assignedStores),
    };
    return list;
}

bool StaffMemberModel::isManagerOrTitolare() const
{
    const QString title = normalisedTitle(jobTitle);
    // The words are matched anywhere in the title, so "vice store manager" counts too.
    return title.contains(QLatin1String("manager")) || title.contains(QLatin1String("titolare"));
}

bool StaffMemberModel::canViewRicontattiFocus() const
{
    // The admin role is enough whatever the title; SystemRole::manager alone is not, since the
    // first test looks at the title only.
    return isManagerOrTitolare() || systemRole == SystemRole::admin;
}

bool StaffMemberModel::isExcludedFromControlledStaff() const
{
    // An inactive member is excluded before the title is looked at.
    if (!isActive)
        return true;
    return isManagerOrTitolare() || normalisedTitle(jobTitle).contains(QLatin1String("tester"));
}

QStringList storeIdsOf(const std::vector<StoreModel> &stores)
{
    QStringList ids;
    // A store without an id adds an empty text, so the ids keep the same length and positions as
    // the stores.
    for (const StoreModel &store : stores)
        ids.append(store.id.value_or(QString()));
    return ids;
}

// Defined here, where StoreModel is complete, because the two records hold lists of each other.
bool StaffMemberModel::operator==(const StaffMemberModel &) const = default;

} // namespace korvan
