#include "features/attachments/ui/thumbnail_cache.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

bool filled(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

ThumbnailCache::ThumbnailCache(qsizetype budgetBytes) : m_cache(budgetBytes) {}

std::shared_ptr<ThumbnailCache> ThumbnailCache::shared()
{
    static const auto cache = std::make_shared<ThumbnailCache>();
    return cache;
}

QString ThumbnailCache::keyOf(const AttachmentModel &attachment)
{
    if (filled(attachment.thumbnailPath))
        return u"thumb_"_s + *attachment.thumbnailPath;
    // The object before the row: a turned photo keeps its id, but its turned content lies at a path of its own.
    if (filled(attachment.storagePath))
        return *attachment.storagePath;
    if (filled(attachment.id))
        return *attachment.id;
    return u"%1_%2"_s.arg(attachment.name).arg(attachment.fileSize);
}

std::optional<QByteArray> ThumbnailCache::find(const QString &key)
{
    if (const QByteArray *bytes = m_cache.object(key))
        return *bytes;
    return std::nullopt;
}

void ThumbnailCache::insert(const QString &key, const QByteArray &bytes)
{
    // One picture larger than the whole budget is shown but not kept.
    m_cache.insert(key, new QByteArray(bytes), std::max<qsizetype>(1, bytes.size()));
}

} // namespace korvan
