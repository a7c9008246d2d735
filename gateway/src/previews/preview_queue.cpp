/*
 * Keeps a bounded set of photo ids and passes decoding on to the company turns. The two are
 * independent: asking for a preview neither takes nor releases the photo, so the caller takes it
 * before and releases it afterwards.
 */
#include "previews/preview_queue.h"

#include <QPromise>

#include <memory>

namespace korvan::gateway::previews {

PreviewQueue::PreviewQueue()
{
    pictures::limitJpegWorkingMemory();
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
    // Tested and inserted under one lock, so two callers cannot both take the same photo or the
    // last place.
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

QFuture<PhotoFilePreview> PreviewQueue::preview(const QString &company, const QString &path)
{
    // Shared because std::function needs a copyable callable and a QPromise can only be moved. If
    // the work is dropped unstarted, the last copy goes with it and the future ends cancelled,
    // without a result.
    auto promise = std::make_shared<QPromise<PhotoFilePreview>>();
    QFuture<PhotoFilePreview> made = promise->future();
    promise->start();
    m_decoders.start(company, [promise, path] {
        promise->addResult(photoFilePreview(path));
        promise->finish();
    });
    return made;
}

} // namespace korvan::gateway::previews
