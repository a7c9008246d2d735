#include "storage/owed_previews.h"

#include "common/log_text.h"
#include "previews/photo_preview.h"
#include "previews/preview_queue.h"
#include "storage/object_store.h"
#include "storage/storage_route.h"
#include "storage/storage_service.h"

#include <QCoroFuture>

namespace korvan::gateway::storage {

namespace {

// An owed photo, with what its preview's object takes from it.
struct OwedPhoto
{
    QString id;
    QString bucket;
    QString name;
    QString version;
    QString ownerId;
    QByteArray cacheControl;
    QString company;
};

OwedPhoto owedPhotoAt(const PgResult &result, int row)
{
    const auto text = [&](int column) { return QString::fromUtf8(result.value(row, column)); };
    return {text(0), text(1), text(2), text(3), text(4), result.value(row, 5), text(6)};
}

// The preview of a photo: with the photo's owner and cache settings, replacing any earlier one at its key.
ObjectWrite previewWriteOf(const OwedPhoto &photo, const QByteArray &preview)
{
    return {.bucket = photo.bucket,
            .name = previews::previewKeyOf(photo.name),
            .ownerId = photo.ownerId,
            .metadata = objectMetadata(preview, "image/jpeg", photo.cacheControl),
            .userMetadata = std::nullopt,
            .upsert = true};
}

// Stores the photo's preview, or deletes the one of what it was before when it has none, and settles its debt; a
// photo whose file could not be read has its debt settled alone, as another gateway over the same database may hold
// that file and store its preview yet. The photo's row is locked meanwhile: a photo replaced or deleted since is left
// as it is, and an attachments row being written for it waits on the same lock, so that it either finds the preview
// or is there for the preview to name. True when the debt was settled; throws StorageFailure when the database
// refuses.
QCoro::Task<bool> settlePreview(PgPool &pool, const ObjectFiles &files, const OwedPhoto &photo,
                                const previews::PhotoFilePreview &made)
{
    DbIdentity identity = platformIdentity();
    Transaction transaction = co_await Transaction::begin(pool, std::move(identity));
    PgStatement lock = lockObjectVersion(photo.bucket, photo.name, photo.version);
    const PgResult locked = co_await transaction.exec(std::move(lock));
    // A photo replaced since is owed a preview of its own; a deleted one none.
    if (locked.ok() && locked.rowCount() == 0) {
        co_await transaction.rollback();
        co_return false;
    }
    WrittenObject written;
    std::optional<StorageError> failure;
    if (!locked.ok())
        failure = storageErrorFrom(locked.error());
    PgResult earlierDeleted;
    if (!failure && made.preview) {
        const ObjectWrite write = previewWriteOf(photo, *made.preview);
        failure = co_await placeObject(files, transaction, write, *made.preview, written);
    } else if (!failure && made.fileRead) {
        const QStringList names{photo.name};
        PgStatement earlier = deletePreviewsOf(photo.bucket, names);
        earlierDeleted = co_await transaction.exec(std::move(earlier));
        if (!earlierDeleted.ok())
            failure = storageErrorFrom(earlierDeleted.error());
    }
    if (!failure) {
        PgStatement settle = settleOwedPreview(photo.id);
        const PgResult settled = co_await transaction.exec(std::move(settle));
        if (!settled.ok())
            failure = storageErrorFrom(settled.error());
    }
    if (failure) {
        co_await abandonObject(files, transaction, written);
        throw StorageFailure{*failure};
    }
    co_await commitObject(files, transaction, written);
    for (int row = 0; row < earlierDeleted.rowCount(); ++row)
        files.remove(QString::fromUtf8(earlierDeleted.value(row, 0)));
    co_return true;
}

QCoro::Task<> takeOwedPhotos(PgPool *pool, previews::PreviewQueue *queue, ObjectFiles files);

// What the photo's file gives, read and decoded by the queue: never on this thread, which serves requests.
QCoro::Task<previews::PhotoFilePreview> previewOf(previews::PreviewQueue &queue, const ObjectFiles &files,
                                                  const OwedPhoto &photo)
{
    // A photo whose preview's key would be refused gets none.
    if (validateObjectKey(previews::previewKeyOf(photo.name)))
        co_return previews::PhotoFilePreview{};
    const std::optional<QString> path = files.pathFor(photo.id);
    if (!path)
        co_return previews::PhotoFilePreview{.fileRead = false, .preview = std::nullopt};
    co_return co_await queue.preview(photo.company, *path);
}

// Started without being awaited, on the thread that took the photo, whose pool outlives it; holds copies of all it
// uses. The photo leaves the queue at the end; when its debt is settled, another takes its place.
QCoro::Task<> previewOwedPhoto(PgPool *pool, previews::PreviewQueue *queue, ObjectFiles files, OwedPhoto photo)
{
    bool settled = false;
    try {
        const previews::PhotoFilePreview made = co_await previewOf(*queue, files, photo);
        // Left owed, it would be taken again at the head of every round, for ever.
        if (co_await settlePreview(*pool, files, photo, made) && !made.fileRead)
            logFault("photo preview given up, its file cannot be read",
                     (photo.id + u' ' + photo.bucket + u'/' + photo.name).toUtf8());
        settled = true;
    } catch (const StorageFailure &failure) {
        logFault("photo preview not stored", failure.error.message.toUtf8());
    } catch (const std::exception &error) {
        logFault("photo preview not stored", error.what());
    }
    queue->release(photo.id);
    // After a failure the database is not asked again at once: the photo stays owed until the next write.
    if (settled)
        takeOwedPhotos(pool, queue, std::move(files));
}

QCoro::Task<> takeOwedPhotos(PgPool *pool, previews::PreviewQueue *queue, ObjectFiles files)
{
    try {
        const int room = queue->room();
        if (room <= 0)
            co_return;
        const QSet<QString> inQueue = queue->photos();
        std::vector<PgStatement> statements;
        statements.push_back(selectOwedPreviews(QStringList(inQueue.begin(), inQueue.end()), room));
        DbIdentity identity = platformIdentity();
        const std::vector<PgResult> results =
            co_await runInTransaction(*pool, std::move(identity), std::move(statements), TransactionEnd::EndReads);
        const PgResult &owed = results.at(0);
        if (!owed.ok())
            throw StorageFailure{storageErrorFrom(owed.error())};
        for (int row = 0; row < owed.rowCount(); ++row) {
            OwedPhoto photo = owedPhotoAt(owed, row);
            if (queue->take(photo.id))
                previewOwedPhoto(pool, queue, files, std::move(photo));
        }
    } catch (const StorageFailure &failure) {
        logFault("owed photo previews not taken", failure.error.message.toUtf8());
    } catch (const std::exception &error) {
        logFault("owed photo previews not taken", error.what());
    }
}

} // namespace

void makeOwedPreviews(GatewayContext &context)
{
    takeOwedPhotos(context.pool, context.previews, ObjectFiles(context.config.storageRoot));
}

} // namespace korvan::gateway::storage
