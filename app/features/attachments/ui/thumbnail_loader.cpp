#include "features/attachments/ui/thumbnail_loader.h"

#include "core/utils/background_work.h"
#include "features/attachments/export/pdf_pages.h"
#include "features/attachments/ui/thumbnail_cache.h"

#include <pictures/bounded_picture.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QImage>
#include <QPointer>
#include <QThreadPool>

#include <atomic>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// A tile is at most 150 by 187 logical pixels: twice that is sharp on every screen and a tenth of a photo.
QByteArray reduced(const QImage &image)
{
    const QImage small =
        image.width() > kThumbnailWidth || image.height() > kThumbnailWidth * 5 / 4
            ? image.scaled(kThumbnailWidth, kThumbnailWidth * 5 / 4, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : image;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, small.hasAlphaChannel() ? "PNG" : "JPEG", 85);
    return bytes;
}

// Made on the window's thread at the first tile, and ended with the application, which waits for the decodings
// still running.
QThreadPool *tileDecoders()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(kTilesDecodedAtOnce);
    }
    return pool;
}

std::atomic<int> thumbnailsInTheMaking{0};
std::atomic<int> mostThumbnailsAtOnce{0};

// Counts a thumbnail from the start of its making to its end, on whichever thread makes it.
class ThumbnailInTheMaking final
{
public:
    ThumbnailInTheMaking()
    {
        const int now = ++thumbnailsInTheMaking;
        int most = mostThumbnailsAtOnce.load();
        while (now > most && !mostThumbnailsAtOnce.compare_exchange_weak(most, now)) {
        }
    }
    ~ThumbnailInTheMaking() { --thumbnailsInTheMaking; }
    Q_DISABLE_COPY_MOVE(ThumbnailInTheMaking)
};

} // namespace

std::optional<QByteArray> thumbnailOfContent(const QByteArray &content, const QString &extension)
{
    if (content.isEmpty())
        return std::nullopt;
    const ThumbnailInTheMaking counted;
    if (isPdfExtension(extension)) {
        const std::optional<QImage> page = renderFirstPdfPage(content, kThumbnailWidth);
        return page ? std::optional(reduced(*page)) : std::nullopt;
    }
    // A photo without a stored preview may be one the stack refused to decode: it is held to the same rules here.
    const std::optional<QImage> image = pictures::boundedPicture(
        content, QSize(kThumbnailWidth, kThumbnailWidth * 5 / 4), QDeadlineTimer(pictures::kDecodeBudget));
    return image ? std::optional(reduced(*image)) : std::nullopt;
}

int mostThumbnailsMadeAtOnce()
{
    return mostThumbnailsAtOnce.load();
}

QCoro::Task<std::optional<QByteArray>> loadThumbnail(AttachmentModel attachment, AttachmentServices services)
{
    const QString key = ThumbnailCache::keyOf(attachment);
    if (std::optional<QByteArray> cached = services.thumbnails->find(key))
        co_return cached;
    const Bucket bucket = attachment.bucket();
    if (attachment.thumbnailPath && !attachment.thumbnailPath->isEmpty()) {
        try {
            QByteArray stored = co_await services.download(*attachment.thumbnailPath, bucket);
            if (!stored.isEmpty()) {
                services.thumbnails->insert(key, stored);
                co_return std::optional<QByteArray>(stored);
            }
        } catch (const std::exception &error) {
            qWarning().noquote() << u"Impossibile scaricare thumbnail da %1, procedo con fallback: %2"_s.arg(
                *attachment.thumbnailPath, errorText(error));
        }
    }
    try {
        QByteArray content;
        if (attachment.localBytes)
            content = *attachment.localBytes;
        else if (attachment.storagePath && !attachment.storagePath->isEmpty())
            content = co_await services.download(*attachment.storagePath, bucket);
        // Decoding a photo or rendering a page takes a screenful of tiles far longer than painting them.
        QFuture<std::optional<QByteArray>> making =
            inBackground([content, extension = attachment.extension] { return thumbnailOfContent(content, extension); },
                         tileDecoders());
        std::optional<QByteArray> made = co_await making;
        if (made)
            services.thumbnails->insert(key, *made);
        co_return made;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace korvan
