#pragma once

#include "supabase/realtime.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <optional>

namespace supabase {

class Client;
class TableStream;

// Pure rules of the table stream, kept apart so they can be checked case by case.
namespace stream {

struct Filter
{
    QString column;
    QString op; // eq, neq, lt, lte, gt, gte, in
    QVariant value;
    bool operator==(const Filter &) const = default;
};

struct Order
{
    QString column;
    bool ascending = false;
    bool operator==(const Order &) const = default;
};

// "col=eq.v" / "col=in.(\"a\",\"b\")": the realtime filter text of a stream condition.
[[nodiscard]] QString realtimeFilter(const Filter &filter);

// Applies one change to the in-memory list; returns whether the list must be emitted again
// (a delete of an unknown row changes nothing). An insert of a row the list holds replaces it.
[[nodiscard]] bool applyChange(QJsonArray &rows, const PostgresChangePayload &change, const QStringList &primaryKey);

// Compares two values the way the stream sorts: only number/number and string/string are ordered,
// everything else is equal. Negative, zero, positive.
[[nodiscard]] int compareValues(const QJsonValue &a, const QJsonValue &b);

// Sorts the list in place (when ordered) and returns the first `limit` rows.
[[nodiscard]] QJsonArray view(QJsonArray &rows, const std::optional<Order> &order, const std::optional<int> &limit);

} // namespace stream

// What `from("t").stream({"id"})` builds. Holds at most one filter (the hosted realtime server
// supports one); a later filter replaces an earlier one, as does a later order.
class StreamBuilder final
{
public:
    StreamBuilder(QPointer<Client> client, QString schema, QString table, QStringList primaryKey);

    [[nodiscard]] StreamBuilder eq(const QString &column, const QVariant &value) const;
    [[nodiscard]] StreamBuilder neq(const QString &column, const QVariant &value) const;
    [[nodiscard]] StreamBuilder lt(const QString &column, const QVariant &value) const;
    [[nodiscard]] StreamBuilder lte(const QString &column, const QVariant &value) const;
    [[nodiscard]] StreamBuilder gt(const QString &column, const QVariant &value) const;
    [[nodiscard]] StreamBuilder gte(const QString &column, const QVariant &value) const;
    [[nodiscard]] StreamBuilder inFilter(const QString &column, const QVariantList &values) const;
    [[nodiscard]] StreamBuilder order(const QString &column, bool ascending = false) const;
    [[nodiscard]] StreamBuilder limit(int count) const;

    // Starts the stream: joins the channel and fetches the rows. The stream is a child of parent;
    // deleting it (or cancel()) leaves the channel.
    [[nodiscard]] TableStream *listen(QObject *parent) const;

    struct State
    {
        QString schema;
        QString table;
        QStringList primaryKey;
        std::optional<stream::Filter> filter;
        std::optional<stream::Order> order;
        std::optional<int> limit;
        bool operator==(const State &) const = default;
    };
    [[nodiscard]] const State &state() const { return m_state; }

private:
    [[nodiscard]] StreamBuilder withFilter(const QString &column, const QString &op, const QVariant &value) const;

    QPointer<Client> m_client;
    State m_state;
};

// A live view of a table: `data` carries the whole current list after the first fetch and after
// every change that alters it; `error` reports a failed fetch or channel; `closed` ends it.
class TableStream final : public QObject
{
    Q_OBJECT
public:
    ~TableStream() override;

    [[nodiscard]] const QJsonArray &rows() const { return m_emitted; }
    [[nodiscard]] bool isClosed() const { return m_closed; }
    // Leaves the channel; no further signal is emitted.
    void cancel();

Q_SIGNALS:
    void data(const QJsonArray &rows);
    void error(const QString &message);
    void closed();

private:
    friend class StreamBuilder;
    TableStream(QPointer<Client> client, StreamBuilder::State state, QObject *parent);

    void start();
    QCoro::Task<> fetch();
    void onStatus(ChannelStatus status, const QString &message);
    void onChange(const PostgresChangePayload &change);
    void emitView();
    void closeWithError(const QString &message);

    QPointer<Client> m_client;
    StreamBuilder::State m_state;
    QPointer<RealtimeChannel> m_channel;
    QJsonArray m_rows;
    QJsonArray m_emitted;
    quint64 m_fetchGeneration = 0;
    bool m_subscribedOnce = false;
    bool m_closed = false;
};

} // namespace supabase
