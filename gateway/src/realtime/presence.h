#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace korvan::gateway::realtime {

// What one joined channel tracks on its topic: its key (the join's presence key, or one made up for the join)
// and the metadata it sent, stamped with a phx_ref that tells this tracking apart from the next.
struct TrackedPresence
{
    QString key;
    QJsonObject meta;

    bool operator==(const TrackedPresence &) const = default;
};

// The tracked metadata: the client's payload plus a fresh phx_ref.
[[nodiscard]] QJsonObject presenceMeta(const QJsonObject &payload);

// Phoenix's presence map, {key: {metas: [meta, ...]}}, the metas of one key in the order given: the payload of
// presence_state and each half of a presence_diff.
[[nodiscard]] QJsonObject presenceMap(const QList<TrackedPresence> &presences);

[[nodiscard]] QJsonObject presenceDiff(const QList<TrackedPresence> &joins, const QList<TrackedPresence> &leaves);

} // namespace korvan::gateway::realtime
