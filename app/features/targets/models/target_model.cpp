/*
 * Maps targets and staff shares to and from their database rows, and computes the month bounds
 * that targets use. Each record type has one static column list, in which every column pairs a
 * field with the way it is read and, where it is written, the way it is written. Reading a target
 * also reads its embedded shares through the share's own list. Bounds go out through
 * targetBoundText both in rows and in the repository's month query, so the two are compared in the
 * same form.
 */
#include "features/targets/models/target_model.h"

#include "core/data/row_reader.h"

#include <QJsonArray>
#include <QTimeZone>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// A quota object column: from "metrics" when it is an object, else from the row's own top level, where
// older rows kept the quotas.
template<typename Record>
Column<Record> metricsColumn(TargetMetrics Record::*member)
{
    // A null, missing or non-object "metrics" falls back to the row: metrics null beside mnp_1 at
    // 5 gives a quota of 5. An empty object does not fall back and reads as all zeros.
    return column::detail::make(
        u"metrics"_s, member,
        [](const QJsonObject &row, const QString &key) {
            const QJsonValue value = row.value(key);
            return TargetMetrics::fromMap(value.isObject() ? value.toObject() : row);
        },
        [](const TargetMetrics &metrics) { return std::optional<QJsonValue>(metrics.toMap()); });
}

// A period bound: absent or null cannot be read at all; a text that is no date-time is a bad row.
QDateTime boundFrom(const QJsonObject &row, const QString &key)
{
    const QJsonValue value = row.value(key);
    if (!value.isString())
        throw RecordTypeError(u"Colonna %1: attesa una data"_s.arg(key).toStdString());
    // A text without a zone is read as local time and one ending in Z as UTC, which mirrors what
    // targetBoundText writes.
    QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        throw RecordFormatError(u"La colonna %1 non è una data valida"_s.arg(key).toStdString());
    return parsed;
}

Column<TargetModel> boundColumn(QString key, QDateTime TargetModel::*member)
{
    return column::detail::make(std::move(key), member, &boundFrom, [](const QDateTime &value) {
        return std::optional<QJsonValue>(targetBoundText(value));
    });
}

// Written only when present and not empty.
Column<TargetModel> storeIdColumn()
{
    // Reading keeps whatever optional text the row holds; only writing filters it, so an empty
    // text is never sent as a store id.
    return column::detail::make(u"store_id"_s, &TargetModel::storeId, &row::optionalText,
                                [](const std::optional<QString> &value) -> std::optional<QJsonValue> {
                                    if (!value || value->isEmpty())
                                        return std::nullopt;
                                    return QJsonValue(*value);
                                });
}

// The embedded staff shares, read only; an element that is not an object makes the target unreadable.
Column<TargetModel> individualTargetsColumn()
{
    Column<TargetModel> column = column::detail::make(
        u"individual_targets"_s, &TargetModel::individualTargets,
        [](const QJsonObject &row, const QString &key) {
            std::vector<IndividualTargetModel> shares;
            // A missing, null or non-array value turns into an empty array, so such a target is
            // read with no shares instead of failing.
            for (const QJsonValue element : row.value(key).toArray()) {
                if (!element.isObject())
                    throw RecordTypeError("Obiettivo individuale non leggibile");
                shares.push_back(readRecord<IndividualTargetModel>(element.toObject()));
            }
            return shares;
        },
        [](const std::vector<IndividualTargetModel> &) { return std::optional<QJsonValue>(); });
    // Shares are rows of their own table and are saved there, so the target's row must not carry
    // them.
    column.kind = Column<TargetModel>::Kind::readOnly;
    return column;
}

} // namespace

const Columns<IndividualTargetModel> &IndividualTargetModel::columns()
{
    using R = IndividualTargetModel;
    // Built on first use and then shared by every read and write of a share. The embedded staff
    // member is filled only when the query selects it.
    static const Columns<R> list{
        column::id(&R::id),
        column::readOnly(column::strictDateTime(u"created_at"_s, &R::createdAt)),
        column::text(u"target_id"_s, &R::targetId),
        column::text(u"company_id"_s, &R::companyId),
        column::text(u"staff_id"_s, &R::staffId),
        column::embeddedOne(u"staff_members"_s, &R::staff),
        column::optionalText(u"description"_s, &R::description),
        metricsColumn(&R::metrics),
    };
    return list;
}

const Columns<TargetModel> &TargetModel::columns()
{
    using R = TargetModel;
    // The embedded keys must stay in step with the repository's select text. Both bounds use the
    // strict reader, so a target without a valid period is refused rather than read with an empty
    // date.
    static const Columns<R> list{
        column::id(&R::id),
        column::readOnly(column::strictDateTime(u"created_at"_s, &R::createdAt)),
        boundColumn(u"start_day"_s, &R::startDay),
        boundColumn(u"end_day"_s, &R::endDay),
        column::optionalText(u"description"_s, &R::description),
        column::text(u"company_id"_s, &R::companyId),
        storeIdColumn(),
        column::embeddedOne(u"stores"_s, &R::store),
        metricsColumn(&R::metrics),
        individualTargetsColumn(),
    };
    return list;
}

TargetModel TargetModel::empty(const QDateTime &now)
{
    // The month is chosen after conversion to local time: 22:30 UTC on 31 March is already 1 April
    // in a zone two hours ahead, and gives April.
    const QDate today = now.toLocalTime().date();
    TargetModel target;
    target.startDay = firstMomentOfMonth(today);
    target.endDay = lastSecondOfMonth(today);
    return target;
}

QString targetBoundText(const QDateTime &value)
{
    // Midnight on 1 March 2025 gives "2025-03-01T00:00:00.000Z" in UTC and the same text without
    // the Z in local time. The zone mark keeps a UTC value from being read back as local.
    if (value.timeSpec() == Qt::UTC)
        return value.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z';
    return value.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

QDateTime firstMomentOfMonth(QDate day)
{
    return QDateTime(QDate(day.year(), day.month(), 1), QTime(0, 0));
}

QDateTime lastSecondOfMonth(QDate day)
{
    // daysInMonth follows leap years: any day of February 2024 gives 29 February at 23:59:59, and
    // of February 2025 the 28th.
    return QDateTime(QDate(day.year(), day.month(), day.daysInMonth()), QTime(23, 59, 59));
}

} // namespace korvan
