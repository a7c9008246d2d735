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

QFuture<std::optional<QByteArray>> PreviewQueue::preview(QByteArray content)
{
    const qint64 bytes = content.size();
    if (!hold(bytes))
        return QtFuture::makeReadyFuture(std::optional<QByteArray>());
    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    QFuture<std::optional<QByteArray>> made = promise->future();
    promise->start();
    m_decoders.start([this, promise, content = std::move(content), bytes]() mutable {
        promise->addResult(photoPreview(content, QDeadlineTimer(kPreviewBudget)));
        content.clear();
        release(bytes);
        promise->finish();
    });
    return made;
}

bool PreviewQueue::hold(qint64 bytes)
{
    const std::lock_guard lock(m_mutex);
    if (m_held >= kMaxHeld || m_heldBytes + bytes > kMaxHeldBytes)
        return false;
    ++m_held;
    m_heldBytes += bytes;
    return true;
}

void PreviewQueue::release(qint64 bytes)
{
    const std::lock_guard lock(m_mutex);
    --m_held;
    m_heldBytes -= bytes;
}

} // namespace korvan::gateway::previews
