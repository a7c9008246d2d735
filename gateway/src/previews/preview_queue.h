#pragma once

#include <QByteArray>
#include <QFuture>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <mutex>
#include <optional>

namespace korvan::gateway::previews {

// Photos waiting for their previews, decoded a few at a time on threads of their own and never on a thread that
// serves requests: a slow or hostile picture delays other previews at most. A photo is in the queue from when it is
// taken until its preview is stored or found impossible; what is in it is bounded in photos and in bytes held. A
// photo that finds the queue full stays owed in the database and is taken once there is room.
class PreviewQueue final
{
public:
    // Each decoder sets aside at most pictures::kJpegWorkingMegabytes: two hold at most twice that.
    static constexpr int kDecoders = 2;
    static constexpr int kMaxHeld = 32;
    static constexpr qint64 kMaxHeldBytes = 256LL * 1024 * 1024;
    // Sets the JPEG decoder's limit (pictures::limitJpegWorkingMemory): made before other threads run.
    PreviewQueue();
    // Waits for the decodes under way.
    ~PreviewQueue();
    PreviewQueue(const PreviewQueue &) = delete;
    PreviewQueue &operator=(const PreviewQueue &) = delete;

    // How many more photos the queue takes now.
    [[nodiscard]] int room() const;
    // The photos in the queue, by object id.
    [[nodiscard]] QSet<QString> photos() const;
    // Takes the photo unless it is in the queue already or the queue is full. Until `release`, it counts.
    [[nodiscard]] bool take(const QString &photoId);
    void release(const QString &photoId);

    // The taken photo's preview (see photoPreview), made within kPreviewBudget of its start; its bytes count until
    // then. Nothing, at once, when they do not fit beside those of the other photos. The future finishes on a
    // decoding thread.
    [[nodiscard]] std::optional<QFuture<std::optional<QByteArray>>> preview(QByteArray content);

private:
    QThreadPool m_decoders;
    mutable std::mutex m_mutex;
    QSet<QString> m_photos;
    qint64 m_heldBytes = 0;
};

} // namespace korvan::gateway::previews
