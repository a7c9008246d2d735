/*
 * Turns the staff list, the month's counts and today's operations into sorted call-back summaries,
 * one per person. It is plain computation on its arguments: no reads, no shared state.
 * summariseRicontatti uses ricontattoLineCount both to drop operations without call-backs and to
 * add up the rest.
 */
#include "features/home/blocs/daily_ricontatti_summary.h"

#include <QSet>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

int ricontattoLineCount(const OperationModel &operation)
{
    return int(std::count_if(operation.details.begin(), operation.details.end(),
                             [](const OperationDetailModel &line) { return line.type == OperationType::ricontatto; }));
}

std::vector<StaffDailyRicontattiSummary> summariseRicontatti(const std::vector<StaffMemberModel> &staff,
                                                             const QHash<QString, int> &monthCounts,
                                                             const QList<OperationModel> &todayOperations)
{
    QList<OperationModel> withCallBacks;
    for (const OperationModel &operation : todayOperations) {
        if (ricontattoLineCount(operation) > 0)
            withCallBacks.append(operation);
    }
    // Collects one person's operations in the order given. Operations with one and three call-back
    // lines give a todayCount of 4 and two entries in todayOperations; an id missing from
    // monthCounts gives 0.
    const auto summaryOf = [&](const QString &id, QString name, std::optional<QString> jobTitle, SystemRole role) {
        StaffDailyRicontattiSummary summary{.staffId = id,
                                            .staffName = std::move(name),
                                            .jobTitle = std::move(jobTitle),
                                            .systemRole = role,
                                            .monthCount = monthCounts.value(id, 0)};
        for (const OperationModel &operation : withCallBacks) {
            if (operation.staffId.value_or(QString()) != id)
                continue;
            summary.todayOperations.append(operation);
            summary.todayCount += std::max(1, ricontattoLineCount(operation));
        }
        return summary;
    };

    // Filled with the left-out members first; otherwise the last loop would take them for outside
    // authors and bring them back.
    QSet<QString> seen;
    for (const StaffMemberModel &member : staff) {
        if (member.isExcludedFromControlledStaff() && member.id)
            seen.insert(*member.id);
    }
    std::vector<StaffDailyRicontattiSummary> summaries;
    for (const StaffMemberModel &member : staff) {
        if (member.isExcludedFromControlledStaff())
            continue;
        const QString id = member.id.value_or(QString());
        seen.insert(id);
        summaries.push_back(summaryOf(id, member.name, member.jobTitle, member.systemRole));
    }
    // summaryOf gathers all of an author's operations at once, so marking the author as seen
    // prevents a second summary. The name comes from the author's first operation.
    for (const OperationModel &operation : withCallBacks) {
        const QString author = operation.staffId.value_or(QString());
        if (author.isEmpty() || seen.contains(author))
            continue;
        seen.insert(author);
        const QString name = operation.staffDisplayName.value_or(QString());
        summaries.push_back(summaryOf(author, name.isEmpty() ? u"Operatore"_s : name, std::nullopt, SystemRole::user));
    }
    // For (today, month) pairs, (2, 5), (0, 30), (2, 9) become (2, 9), (2, 5), (0, 30). The sort
    // is stable, so full ties keep the order in which they were added.
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const StaffDailyRicontattiSummary &a, const StaffDailyRicontattiSummary &b) {
                         if (a.todayCount != b.todayCount)
                             return a.todayCount > b.todayCount;
                         if (a.monthCount != b.monthCount)
                             return a.monthCount > b.monthCount;
                         return a.staffName.toLower() < b.staffName.toLower();
                     });
    return summaries;
}

QString staffInitials(const QString &name)
{
    // simplified() trims and collapses blanks, so " anna  maria rossi" splits into three words and
    // yields "AM". A blank name still splits into one empty part, hence the second test below.
    const QStringList parts = name.simplified().split(u' ');
    if (parts.isEmpty() || parts.first().isEmpty())
        return u"?"_s;
    QString initials = parts.first().left(1);
    if (parts.size() > 1)
        initials += parts.at(1).left(1);
    return initials.toUpper();
}

} // namespace korvan
