#pragma once

#include "features/targets/models/target_metrics.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace korvan {

// Pacing of one category, in the order of precedence the statuses are decided in.
enum class TargetPacingStatus { inLineS2, inLineS1, recoverable, critical, notSet };

// One category of the store or of one staff member over the target's period.
struct CategoryProgress
{
    QString key;
    QString label;
    qint64 actual = 0;
    qint64 targetS1 = 0;
    qint64 targetS2 = 0;
    TargetPacingStatus status = TargetPacingStatus::notSet;
    double actualDailyRate = 0;
    double requiredDailyRateS1 = 0;
    double requiredDailyRateS2 = 0;
    double projected = 0;

    // Rates over working days: elapsed ones for what was done, remaining ones for what is still needed.
    [[nodiscard]] static CategoryProgress calculate(QString key, QString label, qint64 actual, qint64 s1, qint64 s2,
                                                    int elapsed, int remaining, int total);

    [[nodiscard]] bool isAchieved() const;
    [[nodiscard]] bool isInLineOnly() const;
    [[nodiscard]] bool isBehind() const;

    bool operator==(const CategoryProgress &) const = default;
};

// How far the store, or one staff member, is against the target.
struct TargetProgressModel
{
    QString targetId;
    std::optional<QString> storeId;
    std::optional<QString> staffId;
    std::optional<QString> staffName;
    int totalWorkingDays = 0;
    int elapsedWorkingDays = 0;
    int remainingWorkingDays = 0;
    // All fourteen categories, in the category table's order.
    QList<CategoryProgress> categories;
    // The store's result only: one entry per staff member, each with its staffId, in the entries' order.
    std::vector<TargetProgressModel> staffProgress;

    [[nodiscard]] const CategoryProgress *category(const QString &key) const;
    [[nodiscard]] const TargetProgressModel *staff(const QString &staffId) const;

    [[nodiscard]] qint64 totalActualPieces() const;
    [[nodiscard]] qint64 totalTargetS1() const;
    [[nodiscard]] double overallActualDailyRate() const;
    [[nodiscard]] double overallRequiredDailyRateS1() const;
    [[nodiscard]] int countTotalActive() const;
    [[nodiscard]] int countAchieved() const;
    [[nodiscard]] int countAchievedS2() const;
    [[nodiscard]] int countInLineS1() const;
    [[nodiscard]] int countInLineS2() const;
    [[nodiscard]] int countInLineOnly() const;
    [[nodiscard]] int countRecoverable() const;
    [[nodiscard]] int countCritical() const;
    [[nodiscard]] int countBehind() const;

    bool operator==(const TargetProgressModel &) const = default;
};

// The label a category is shown under ("MNP", "Ricontatti / Bollette"); empty for an unknown key.
[[nodiscard]] QString targetCategoryLabel(const QString &key);

// The (S1, S2) quotas of a category; (0, 0) for an unknown key.
[[nodiscard]] std::pair<qint64, qint64> targetQuotasOf(const TargetMetrics &metrics, const QString &key);

} // namespace korvan
