/*
 * Converts a target's quotas between the fields of TargetMetrics and the JSON object stored with a
 * row. One table of keys drives both directions: reading tries each quota's current key and then
 * its older ones, while writing follows the table's order and adds the repeated keys. toMap is
 * built on toEntries, so the two hold the same values. Counting the active categories uses the
 * header's category table instead, so a new category has to be added to both.
 */
#include "features/targets/models/target_metrics.h"

#include "core/data/row_reader.h"

#include <QJsonValue>
#include <QStringList>

#include <cmath>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// One quota as the quota object keeps it: its key, the keys older rows used for it, and whether the
// writer leaves it out at zero or repeats it under its older key.
struct QuotaKey
{
    // A pointer to the field, so that one row of the table serves reading and writing alike.
    qint64 TargetMetrics::*member;
    QString key;
    QStringList olderKeys;
    bool omittedAtZero = false;
    // Empty for a quota that is not repeated. When set, it is written with the value of the row
    // just above, not of this one.
    QString repeatedAs;
};

const std::vector<QuotaKey> &quotaKeys()
{
    // The order here is the order of writing. A row with a repeated key must directly follow its
    // S1 row, because toEntries takes the value from the row before it.
    static const std::vector<QuotaKey> keys{
        {&TargetMetrics::mnp1, u"mnp_1"_s},
        {&TargetMetrics::mnp2, u"mnp_2"_s},
        {&TargetMetrics::unica1, u"unica_1"_s},
        {&TargetMetrics::unica2, u"unica_2"_s},
        {&TargetMetrics::nip1, u"nip_1"_s},
        {&TargetMetrics::nip2, u"nip_2"_s},
        {&TargetMetrics::business1, u"business_1"_s},
        {&TargetMetrics::business2, u"business_2"_s},
        {&TargetMetrics::contenuti1, u"contenuti_1"_s},
        {&TargetMetrics::contenuti2, u"contenuti_2"_s},
        {&TargetMetrics::calcio1, u"calcio_1"_s, {}, true},
        {&TargetMetrics::calcio2, u"calcio_2"_s, {}, true},
        {&TargetMetrics::fin1, u"fin_1"_s},
        {&TargetMetrics::fin2, u"fin_2"_s},
        {&TargetMetrics::upselling1, u"upselling_1"_s},
        {&TargetMetrics::upselling2, u"upselling_2"_s},
        {&TargetMetrics::cb1, u"cb_1"_s},
        {&TargetMetrics::cb2, u"cb_2"_s},
        {&TargetMetrics::al1, u"al_1"_s},
        {&TargetMetrics::al2, u"al_2"_s},
        {&TargetMetrics::telepass1, u"telepass_1"_s},
        {&TargetMetrics::telepass2, u"telepass_2"_s},
        {&TargetMetrics::energiaNerox1, u"energia_nerox_1"_s, {u"energia_nerox"_s, u"Energia_nerox"_s}},
        {&TargetMetrics::energiaNerox2, u"energia_nerox_2"_s, {u"Energia_nerox_2"_s}, false, u"energia_nerox"_s},
        {&TargetMetrics::energiaAltri1, u"energia_altri_1"_s, {u"energia_altri"_s, u"Energia_altri"_s}},
        {&TargetMetrics::energiaAltri2, u"energia_altri_2"_s, {u"Energia_altri_2"_s}, false, u"energia_altri"_s},
        {&TargetMetrics::ricontatti1, u"ricontatti_1"_s, {u"ricontatti"_s}},
        {&TargetMetrics::ricontatti2, u"ricontatti_2"_s, {}, false, u"ricontatti"_s},
    };
    return keys;
}

// The first key present decides, even at zero: with energia_nerox_1 at 0 and energia_nerox at 5
// the quota is 0. Only a missing or null key passes the turn to the next one.
qint64 quotaFrom(const QJsonObject &object, const QuotaKey &quota)
{
    QStringList candidates{quota.key};
    candidates += quota.olderKeys;
    for (const QString &key : candidates) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isDouble())
            throw RecordTypeError(u"La quota %1 non è un numero"_s.arg(key).toStdString());
        // 3.9 becomes 3 and -2.7 becomes -2. The value passes through a double, so whole numbers
        // are exact up to 2^53.
        return static_cast<qint64>(std::trunc(value.toDouble()));
    }
    return 0;
}

} // namespace

TargetMetrics TargetMetrics::fromMap(const QJsonObject &object)
{
    TargetMetrics metrics;
    for (const QuotaKey &quota : quotaKeys())
        metrics.*quota.member = quotaFrom(object, quota);
    return metrics;
}

QList<QPair<QString, qint64>> TargetMetrics::toEntries() const
{
    QList<QPair<QString, qint64>> entries;
    const std::vector<QuotaKey> &keys = quotaKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QuotaKey &quota = keys[i];
        const qint64 value = this->*quota.member;
        // Only the two calcio quotas can be left out. Reading gives 0 for a missing key, so a zero
        // survives the round trip.
        if (!quota.omittedAtZero || value > 0)
            entries.append({quota.key, value});
        // Readers of older rows look the S1 quota up under the category's bare name too.
        if (!quota.repeatedAs.isEmpty())
            entries.append({quota.repeatedAs, this->*keys[i - 1].member});
    }
    return entries;
}

QJsonObject TargetMetrics::toMap() const
{
    QJsonObject object;
    for (const auto &[key, value] : toEntries())
        object.insert(key, value);
    return object;
}

int TargetMetrics::activeMetricsCount() const
{
    int count = 0;
    // A category counts once however many levels it has: mnp at 5 and 8 with fin at 0 and 3 gives
    // 2.
    for (const CategoryQuotaFields &category : kCategoryQuotaFields)
        count += (this->*category.s1 > 0 || this->*category.s2 > 0) ? 1 : 0;
    return count;
}

} // namespace korvan
