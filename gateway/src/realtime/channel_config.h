#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace korvan::gateway::realtime {

enum class FilterOperator { Eq, Neq, Lt, Lte, Gt, Gte, In };

// One `column=operator.value` condition. For `in` the value is already the array literal "{a,b}"; the database
// casts it to the column's type, as it casts every other value.
struct ChangeFilter
{
    QString column;
    FilterOperator op = FilterOperator::Eq;
    QString value;

    bool operator==(const ChangeFilter &) const = default;
};

// The reason is the text after "Error parsing `filter` params: ".
[[nodiscard]] std::variant<ChangeFilter, QString> parseChangeFilter(const QString &text);

// One postgres_changes subscription of a channel.
struct ChangeBinding
{
    QJsonObject requested; // echoed back exactly as sent, plus the id
    int id = 0;
    QString event; // *, INSERT, UPDATE or DELETE
    QString schema;
    QString table; // empty: every table of the schema
    std::optional<ChangeFilter> filter;
    QString error; // why this binding can never deliver; reported once after the join

    bool operator==(const ChangeBinding &) const = default;

    [[nodiscard]] bool isActive() const { return error.isEmpty(); }
    [[nodiscard]] bool covers(const QString &changeSchema, const QString &changeTable, const QString &type) const;
    [[nodiscard]] QJsonObject echo() const;
};

// The same parameters always get the same id, so a client that rejoins keeps recognising its bindings.
[[nodiscard]] int bindingId(const QString &event, const QString &schema, const QString &table, const QString &filter);

struct ChannelConfig
{
    bool broadcastSelf = false;
    bool broadcastAck = false;
    bool isPrivate = false;
    // Presence is on unless the join turns it off, as on the hosted service.
    bool presenceEnabled = true;
    QString presenceKey;
    QList<ChangeBinding> changes;
    QByteArray accessToken;

    bool operator==(const ChannelConfig &) const = default;
};

// Why a join is refused whole for a NUL in its topic or anywhere in its payload, naming where: a filter's value or
// the topic would reach the database as a parameter, which cannot hold one. Nothing when none holds one.
[[nodiscard]] std::optional<QString> joinHoldingNul(const QString &topic, const QJsonObject &payload);

// Reads a phx_join payload. A binding that cannot be understood is kept, with its error, so that the reply
// still echoes every binding in order.
[[nodiscard]] ChannelConfig parseJoinPayload(const QJsonObject &payload);

} // namespace korvan::gateway::realtime
