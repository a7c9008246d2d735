/*
 * Stamps tracked metadata and groups it by key into the JSON objects sent to clients.
 */
#include "realtime/presence.h"

#include <QJsonArray>
#include <QUuid>

namespace korvan::gateway::realtime {

QJsonObject presenceMeta(const QJsonObject &payload)
{
    QJsonObject meta = payload;
    // Inserted after the copy, so a phx_ref sent by the client is overwritten. The 20 characters
    // are cut from 32 hex digits.
    meta.insert(QStringLiteral("phx_ref"), QUuid::createUuid().toString(QUuid::Id128).left(20));
    return meta;
}

QJsonObject presenceMap(const QList<TrackedPresence> &presences)
{
    QJsonObject map;
    for (const TrackedPresence &presence : presences) {
        // value() returns copies, so the grown array and entry must be inserted back. Two
        // presences under "a" end as {"a":{"metas":[m1,m2]}}.
        QJsonObject entry = map.value(presence.key).toObject();
        QJsonArray metas = entry.value(QStringLiteral("metas")).toArray();
        metas.append(presence.meta);
        entry.insert(QStringLiteral("metas"), metas);
        map.insert(presence.key, entry);
    }
    return map;
}

QJsonObject presenceDiff(const QList<TrackedPresence> &joins, const QList<TrackedPresence> &leaves)
{
    return {{QStringLiteral("joins"), presenceMap(joins)}, {QStringLiteral("leaves"), presenceMap(leaves)}};
}

} // namespace korvan::gateway::realtime
