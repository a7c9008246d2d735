/*
 * Turns piece counts and quotas into pacing figures: calculate derives the rates, a projection and
 * a status for one category, and the model's methods read those stored results back as lookups,
 * sums and counts. The status is decided once, in calculate, and is not refreshed when a field
 * changes later. A quota of zero stands for "not set" throughout, which is why the tests ask for
 * at least one. Sums and counts walk the categories again on each call, and lookups hand out
 * pointers into the model's own containers.
 */
#include "features/targets/models/target_progress_model.h"

#include <algorithm>
#include <functional>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Below this share of S1 a projection counts as too far behind to push.
constexpr double kRecoverableShare = 0.55;

// Takes a lambda or a pointer to a const member function alike, since std::function invokes either
// with the category as its argument.
int countWhere(const QList<CategoryProgress> &categories, const std::function<bool(const CategoryProgress &)> &test)
{
    return static_cast<int>(std::count_if(categories.begin(), categories.end(), test));
}

} // namespace

QString targetCategoryLabel(const QString &key)
{
    // Built on the first call and only read afterwards. The lookup is exact, case included, so a
    // key here must be spelled as in the quota table.
    static const QHash<QString, QString> labels{
        {u"mnp"_s, u"MNP"_s},
        {u"unica"_s, u"Nerox Unica"_s},
        {u"nip"_s, u"NIP"_s},
        {u"business"_s, u"Business"_s},
        {u"contenuti"_s, u"Contenuti"_s},
        {u"calcio"_s, u"Calcio"_s},
        {u"fin"_s, u"Finanziamenti"_s},
        {u"upselling"_s, u"Upselling"_s},
        {u"cb"_s, u"Customer Base"_s},
        {u"al"_s, u"Attivazioni Linea"_s},
        {u"telepass"_s, u"Telepass"_s},
        {u"energiaNerox"_s, u"Energia Nerox"_s},
        {u"energiaAltri"_s, u"Energia Non Nerox"_s},
        {u"ricontatti"_s, u"Ricontatti / Bollette"_s},
    };
    return labels.value(key);
}

std::pair<qint64, qint64> targetQuotasOf(const TargetMetrics &metrics, const QString &key)
{
    // s1 and s2 of a table row are pointers to members, so one loop can read whichever pair of
    // fields the key selects.
    for (const CategoryQuotaFields &category : kCategoryQuotaFields) {
        if (key == QLatin1String(category.key))
            return {metrics.*category.s1, metrics.*category.s2};
    }
    return {0, 0};
}

CategoryProgress CategoryProgress::calculate(QString key, QString label, qint64 actual, qint64 s1, qint64 s2,
                                             int elapsed, int remaining, int total)
{
    CategoryProgress progress{.key = std::move(key), .label = std::move(label), .actual = actual};
    // With no elapsed day there is no rate to extend, and the guard avoids a division by zero. 30
    // pieces in 10 of 25 days give a rate of 3.0 and a projection of 75.
    progress.actualDailyRate = elapsed >= 1 ? static_cast<double>(actual) / elapsed : 0.0;
    progress.projected = elapsed >= 1 ? progress.actualDailyRate * total : 0.0;
    // Without any quota the entry keeps its rate and projection but stays notSet, so it is neither
    // in line nor behind.
    if (s1 == 0 && s2 == 0)
        return progress;
    progress.targetS1 = s1;
    progress.targetS2 = s2;
    // A quota already passed needs nothing more, hence the clamp at zero: 90 wanted, 30 done and
    // 15 days left give 4.0 a day. With no day left the rate is 0.0 too, so zero alone does not
    // mean the quota was reached.
    const auto required = [actual, remaining](qint64 quota) {
        return remaining >= 1 ? static_cast<double>(std::max<qint64>(quota - actual, 0)) / remaining : 0.0;
    };
    progress.requiredDailyRateS1 = required(s1);
    progress.requiredDailyRateS2 = required(s2);
    const double projected = progress.projected;
    // The order decides: S2 comes before S1 so that the higher level wins, and before any day has
    // elapsed the status is inLineS1 whatever the count. With an S1 of 100 and no S2, a projection
    // of 60 is recoverable and one of 50 critical.
    if (elapsed == 0)
        progress.status = TargetPacingStatus::inLineS1;
    else if (s2 > 0 && (actual >= s2 || projected >= static_cast<double>(s2)))
        progress.status = TargetPacingStatus::inLineS2;
    else if (actual >= s1 || projected >= static_cast<double>(s1))
        progress.status = TargetPacingStatus::inLineS1;
    else if (s1 > 0 && projected >= kRecoverableShare * static_cast<double>(s1))
        progress.status = TargetPacingStatus::recoverable;
    else
        progress.status = TargetPacingStatus::critical;
    return progress;
}

bool CategoryProgress::isAchieved() const
{
    // Compares the pieces themselves, not the status, so it can be true before the first working
    // day has elapsed.
    return (targetS1 >= 1 && actual >= targetS1) || (targetS2 >= 1 && actual >= targetS2);
}

bool CategoryProgress::isInLineOnly() const
{
    // The in-line statuses also cover categories whose quota is already reached; those are taken
    // out here.
    return !isAchieved() && (status == TargetPacingStatus::inLineS1 || status == TargetPacingStatus::inLineS2);
}

bool CategoryProgress::isBehind() const
{
    return status == TargetPacingStatus::recoverable || status == TargetPacingStatus::critical;
}

const CategoryProgress *TargetProgressModel::category(const QString &key) const
{
    const auto found =
        std::find_if(categories.begin(), categories.end(), [&key](const CategoryProgress &c) { return c.key == key; });
    // The pointer goes stale when the list is changed or the model destroyed; an absent key gives
    // null, which callers must check.
    return found == categories.end() ? nullptr : &*found;
}

const TargetProgressModel *TargetProgressModel::staff(const QString &id) const
{
    // An entry's staffId is optional, and one without a value is unequal to every id, even an
    // empty one.
    const auto found = std::find_if(staffProgress.begin(), staffProgress.end(),
                                    [&id](const TargetProgressModel &entry) { return entry.staffId == id; });
    return found == staffProgress.end() ? nullptr : &*found;
}

qint64 TargetProgressModel::totalActualPieces() const
{
    qint64 sum = 0;
    for (const CategoryProgress &c : categories)
        sum += c.actual;
    return sum;
}

qint64 TargetProgressModel::totalTargetS1() const
{
    qint64 sum = 0;
    for (const CategoryProgress &c : categories)
        sum += c.targetS1;
    return sum;
}

double TargetProgressModel::overallActualDailyRate() const
{
    return elapsedWorkingDays >= 1 ? static_cast<double>(totalActualPieces()) / elapsedWorkingDays : 0.0;
}

double TargetProgressModel::overallRequiredDailyRateS1() const
{
    if (remainingWorkingDays < 1)
        return 0.0;
    // The gap is taken between the totals, so a surplus in one category offsets a shortfall in
    // another: quotas of 10 and 10 with 15 and 2 done leave 3 pieces, not 8.
    return static_cast<double>(std::max<qint64>(totalTargetS1() - totalActualPieces(), 0)) / remainingWorkingDays;
}

int TargetProgressModel::countTotalActive() const
{
    return countWhere(categories, [](const CategoryProgress &c) { return c.targetS1 >= 1 || c.targetS2 >= 1; });
}

int TargetProgressModel::countAchieved() const
{
    return countWhere(categories, &CategoryProgress::isAchieved);
}

int TargetProgressModel::countAchievedS2() const
{
    return countWhere(categories, [](const CategoryProgress &c) { return c.targetS2 >= 1 && c.actual >= c.targetS2; });
}

int TargetProgressModel::countInLineS1() const
{
    // Goes by status alone, so categories that have already reached S1 are included, unlike in
    // countInLineOnly.
    return countWhere(categories, [](const CategoryProgress &c) { return c.status == TargetPacingStatus::inLineS1; });
}

int TargetProgressModel::countInLineS2() const
{
    return countWhere(categories, [](const CategoryProgress &c) { return c.status == TargetPacingStatus::inLineS2; });
}

int TargetProgressModel::countInLineOnly() const
{
    return countWhere(categories, &CategoryProgress::isInLineOnly);
}

int TargetProgressModel::countRecoverable() const
{
    return countWhere(categories,
                      [](const CategoryProgress &c) { return c.status == TargetPacingStatus::recoverable; });
}

int TargetProgressModel::countCritical() const
{
    return countWhere(categories, [](const CategoryProgress &c) { return c.status == TargetPacingStatus::critical; });
}

int TargetProgressModel::countBehind() const
{
    // The two statuses exclude each other, so no category is counted twice and the sum equals the
    // categories for which isBehind holds.
    return countRecoverable() + countCritical();
}

} // namespace korvan
