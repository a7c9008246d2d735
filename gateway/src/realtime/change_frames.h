#pragma once

#include "db/pg_result.h"
#include "realtime/phoenix_codec.h"
#include "realtime/table_change.h"

#include <map>
#include <optional>
#include <tuple>

namespace korvan::gateway::realtime {

// The postgres_changes frames of one change, each written once: the change's data once for every subscriber, and
// a frame once per protocol version for all the channels of one topic whose matching bindings have the same ids.
class ChangeFrames final
{
public:
    ChangeFrames(const TableInfo &table, const TableChange &change) : m_table(table), m_change(change) {}

    // `check` is the answer of the subscriber's check: the stored row comes from it when the change came without.
    // Nothing when the codec cannot carry the push.
    [[nodiscard]] const std::optional<WireFrame> &frame(const PhoenixCodec &codec, const QString &topic,
                                                        const QList<int> &ids, const PgResult &check);

private:
    [[nodiscard]] QByteArray data(const PgResult &check);

    const TableInfo &m_table;
    const TableChange &m_change;
    QByteArray m_data; // written at the first frame of a change that carried its row
    std::map<std::tuple<const PhoenixCodec *, QString, QList<int>>, std::optional<WireFrame>> m_frames;
    std::optional<WireFrame> m_ownFrame; // the last frame of a row a check read, which is that check's own
};

} // namespace korvan::gateway::realtime
