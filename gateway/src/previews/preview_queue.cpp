#include "previews/preview_queue.h"

#include "previews/photo_preview.h"

#include <QPromise>

#include <memory>

namespace korvan::gateway::previews {

PreviewQueue::PreviewQueue()
{
    pictures::limitJpegWorkingMemory();
    m_decoders.setMaxThreadCount(kDecoders);
}

PreviewQueue::~PreviewQueue()
{
    m_decoders.waitForDone();
}

int PreviewQueue::room() const
{
    const std::lock_guard lock(m_mutex);
    return kMaxHeld - int(m_photos.size());
}

QSet<QString> PreviewQueue::photos() const
{
    const std::lock_guard lock(m_mutex);
    return m_photos;
}

bool PreviewQueue::take(const QString &photoId)
{
    const std::lock_guard lock(m_mutex);
    if (m_photos.size() >= kMaxHeld || m_photos.contains(photoId))
        return false;
    m_photos.insert(photoId);
    return true;
}

void PreviewQueue::release(const QString &photoId)
{
    const std::lock_guard lock(m_mutex);
    m_photos.remove(photoId);
}

std::optional<QFuture<std::optional<QByteArray>>> PreviewQueue::preview(QByteArray content)
{
    const qint64 bytes = content.size();
    {
        const std::lock_guard lock(m_mutex);
        if (m_heldBytes + bytes > kMaxHeldBytes)
            return std::nullopt;
        m_heldBytes += bytes;
    }
    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    QFuture<std::optional<QByteArray>> made = promise->future();
    promise->start();
    m_decoders.start([this, promise, content = std::move(content), bytes]() mutable {
        promise->addResult(photoPreview(content, QDeadlineTimer(kPreviewBudget)));
        content.clear();
        {
            const std::lock_guard lock(m_mutex);
            m_heldBytes -= bytes;
        }
        promise->finish();
    });
    return made;
}

} // namespace korvan::gateway::previews
