#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <array>

namespace korvan {

// The 28 quotas of a target: for each sales category a minimum (S1) and a challenge (S2); 0 means no
// quota at that level.
struct TargetMetrics
{
    qint64 mnp1 = 0, mnp2 = 0;
    qint64 unica1 = 0, unica2 = 0;
    qint64 nip1 = 0, nip2 = 0;
    qint64 business1 = 0, business2 = 0;
    qint64 contenuti1 = 0, contenuti2 = 0;
    qint64 calcio1 = 0, calcio2 = 0;
    qint64 fin1 = 0, fin2 = 0;
    qint64 upselling1 = 0, upselling2 = 0;
    qint64 cb1 = 0, cb2 = 0;
    qint64 al1 = 0, al2 = 0;
    qint64 telepass1 = 0, telepass2 = 0;
    qint64 energiaNerox1 = 0, energiaNerox2 = 0;
    qint64 energiaAltri1 = 0, energiaAltri2 = 0;
    qint64 ricontatti1 = 0, ricontatti2 = 0;

    // Reads each quota from its key, else from its older keys in turn, else 0. A number is truncated
    // toward zero; any other value fails with RecordTypeError.
    [[nodiscard]] static TargetMetrics fromMap(const QJsonObject &object);
    // The written quota object's entries, in the order the backend has always received them. A JSON
    // object of Qt keeps its keys sorted, so the order lives here.
    [[nodiscard]] QList<QPair<QString, qint64>> toEntries() const;
    [[nodiscard]] QJsonObject toMap() const;

    // Categories whose S1 or S2 quota is above zero.
    [[nodiscard]] int activeMetricsCount() const;

    bool operator==(const TargetMetrics &) const = default;
};

// One category's pair of quotas, as the category table names them.
struct CategoryQuotaFields
{
    const char *key;
    qint64 TargetMetrics::*s1;
    qint64 TargetMetrics::*s2;
};

// The fourteen categories in the order of every result and screen.
inline constexpr std::array<CategoryQuotaFields, 14> kCategoryQuotaFields{{
    {"mnp", &TargetMetrics::mnp1, &TargetMetrics::mnp2},
    {"unica", &TargetMetrics::unica1, &TargetMetrics::unica2},
    {"nip", &TargetMetrics::nip1, &TargetMetrics::nip2},
    {"business", &TargetMetrics::business1, &TargetMetrics::business2},
    {"contenuti", &TargetMetrics::contenuti1, &TargetMetrics::contenuti2},
    {"calcio", &TargetMetrics::calcio1, &TargetMetrics::calcio2},
    {"fin", &TargetMetrics::fin1, &TargetMetrics::fin2},
    {"upselling", &TargetMetrics::upselling1, &TargetMetrics::upselling2},
    {"cb", &TargetMetrics::cb1, &TargetMetrics::cb2},
    {"al", &TargetMetrics::al1, &TargetMetrics::al2},
    {"telepass", &TargetMetrics::telepass1, &TargetMetrics::telepass2},
    {"energiaNerox", &TargetMetrics::energiaNerox1, &TargetMetrics::energiaNerox2},
    {"energiaAltri", &TargetMetrics::energiaAltri1, &TargetMetrics::energiaAltri2},
    {"ricontatti", &TargetMetrics::ricontatti1, &TargetMetrics::ricontatti2},
}};

} // namespace korvan
