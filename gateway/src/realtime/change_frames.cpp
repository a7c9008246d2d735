/*
 * Builds the messages that tell subscribers of one change, reusing text wherever subscribers would
 * get the same. A change that carried its row goes through two caches, the data and then the
 * finished frame; a truncated one is built afresh from each check's row.
 */
#include "realtime/change_frames.h"

#include <QJsonDocument>

namespace korvan::gateway::realtime {

// For a truncated change the returned reference is overwritten by the next call, so it is to be
// used before then.
const std::optional<WireFrame> &ChangeFrames::frame(const PhoenixCodec &codec, const QString &topic,
                                                    const QList<int> &ids, const PgResult &check)
{
    const auto encode = [&] {
        return codec.encode(
            phoenixPushOfText(topic, QStringLiteral("postgres_changes"), changePayloadText(data(check), ids)));
    };
    // A row read by a check is that check's own; only a change that carried its row is the same for all.
    if (m_change.truncated) {
        m_ownFrame = encode();
        return m_ownFrame;
    }
    const auto key = std::make_tuple(&codec, topic, ids);
    auto written = m_frames.find(key);
    // An empty result is stored as well, so a push the codec cannot carry is not tried again for
    // the same key.
    if (written == m_frames.end())
        written = m_frames.emplace(key, encode()).first;
    return written->second;
}

QByteArray ChangeFrames::data(const PgResult &check)
{
    if (m_change.truncated) {
        const QJsonObject stored = QJsonDocument::fromJson(check.value(0, 0)).object();
        return QJsonDocument(changeData(m_table, m_change, stored)).toJson(QJsonDocument::Compact);
    }
    if (m_data.isEmpty())
        m_data = QJsonDocument(changeData(m_table, m_change, m_change.record)).toJson(QJsonDocument::Compact);
    return m_data;
}

} // namespace korvan::gateway::realtime
