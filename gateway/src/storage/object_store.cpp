#include "storage/object_store.h"

#include "common/log_text.h"
#include "previews/photo_preview.h"
#include "previews/preview_queue.h"
#include "storage/storage_route.h"
#include "storage/storage_service.h"
#include "storage/upload_body.h"

#include <QCoroFuture>

namespace korvan::gateway::storage {

namespace {

// Why the bucket refuses the write (missing, too large, type not allowed), if it does.
std::optional<StorageError> admissionError(const GatewayConfig &config, const PgResult &bucketResult,
                                           const ObjectWrite &write, qint64 size)
{
    if (!bucketResult.ok())
        return storageErrorFrom(bucketResult.error());
    const auto bucket = bucketFrom(bucketResult);
    if (!bucket)
        return StorageError::bucketNotFound();
    const qint64 gatewayLimit = config.http.maxBodyBytes;
    if (size > qMin(bucket->fileSizeLimit.value_or(gatewayLimit), gatewayLimit))
        return StorageError::entityTooLarge();
    const QByteArray mimeType = write.metadata.value(QStringLiteral("mimetype")).toString().toUtf8();
    if (!mimeTypeAllowed(mimeType, bucket->allowedMimeTypes))
        return StorageError::invalidMimeType(QString::fromUtf8(mimeType));
    return std::nullopt;
}

// The buckets of records' files, whose photos the file grids show small; logos keep no previews.
bool keepsPreviews(const QString &bucket)
{
    return bucket == u"documents" || bucket == u"company_documents";
}

// The preview of a photo: with the photo's owner and cache settings, replacing any earlier one at its key.
ObjectWrite previewWriteOf(const ObjectWrite &photo, const QByteArray &preview)
{
    const QByteArray cacheControl = photo.metadata.value(QStringLiteral("cacheControl")).toString().toUtf8();
    return {.bucket = photo.bucket,
            .name = previews::previewKeyOf(photo.name),
            .ownerId = photo.ownerId,
            .metadata = objectMetadata(preview, "image/jpeg", cacheControl),
            .userMetadata = std::nullopt,
            .upsert = true};
}

// Records the object's row and puts its file in place; a new object's file joins those to take back.
QCoro::Task<std::optional<StorageError>> placeObject(const ObjectFiles &files, Transaction &transaction,
                                                     const ObjectWrite &write, const QByteArray &bytes,
                                                     WrittenObject &written)
{
    std::optional<ObjectFiles::Staged> staged = files.stage(bytes);
    if (!staged)
        co_return StorageError::internal(QStringLiteral("The object could not be written"));
    PgStatement insert = insertObject(write);
    const PgResult recorded = co_await transaction.exec(std::move(insert));
    if (!recorded.ok())
        co_return storageErrorFrom(recorded.error());
    written.id = QString::fromUtf8(recorded.value(0, 0));
    written.version = QString::fromUtf8(recorded.value(0, 2));
    if (!files.place(*staged, written.id))
        co_return StorageError::internal(QStringLiteral("The object could not be written"));
    // An overwritten object's file already holds the new bytes: only a new one is taken back.
    if (recorded.value(0, 1) == "t")
        written.newFiles.append(written.id);
    co_return std::nullopt;
}

// Runs on its own once the photo's answer is sent, on the serving thread that stored the photo, whose pool outlives
// it. The photo's row is locked while the preview is written: a photo replaced or deleted meanwhile gets none, and
// an attachments row being written for it waits on the same lock, so that it either finds the preview or is there
// for the preview to name.
QCoro::Task<> writePreviewWhenMade(PgPool *pool, ObjectFiles files, ObjectWrite photo, QString version,
                                   QFuture<std::optional<QByteArray>> making)
{
    try {
        const std::optional<QByteArray> preview = co_await making;
        if (!preview)
            co_return;
        DbIdentity identity = platformIdentity();
        Transaction transaction = co_await Transaction::begin(*pool, std::move(identity));
        PgStatement lock = lockObjectVersion(photo.bucket, photo.name, version);
        const PgResult locked = co_await transaction.exec(std::move(lock));
        // A photo replaced since brings a preview of its own; a deleted one needs none.
        if (locked.ok() && locked.rowCount() == 0) {
            co_await transaction.rollback();
            co_return;
        }
        WrittenObject written;
        std::optional<StorageError> failure;
        if (!locked.ok())
            failure = storageErrorFrom(locked.error());
        const ObjectWrite write = previewWriteOf(photo, *preview);
        if (!failure)
            failure = co_await placeObject(files, transaction, write, *preview, written);
        if (failure) {
            co_await abandonObject(files, transaction, written);
            throw StorageFailure{*failure};
        }
        co_await commitObject(files, transaction, written);
    } catch (const StorageFailure &failure) {
        logFault("photo preview not stored", failure.error.message.toUtf8());
    } catch (const std::exception &error) {
        logFault("photo preview not stored", error.what());
    }
}

} // namespace

// Arguments of awaited calls are named locals throughout: GCC 12 destroys temporaries inside a co_await
// expression twice.
QCoro::Task<WrittenObject> writeObject(const GatewayConfig &config, const ObjectFiles &files, Transaction &transaction,
                                       const ObjectWrite &write, const QByteArray &bytes)
{
    PgStatement bucketQuery = selectBucket(write.bucket);
    const PgResult bucketResult = co_await transaction.exec(std::move(bucketQuery));
    WrittenObject written;
    std::optional<StorageError> failure = admissionError(config, bucketResult, write, bytes.size());
    if (!failure)
        failure = co_await placeObject(files, transaction, write, bytes, written);
    if (failure) {
        co_await abandonObject(files, transaction, written);
        throw StorageFailure{*failure};
    }
    co_return written;
}

QCoro::Task<> commitObject(const ObjectFiles &files, Transaction &transaction, const WrittenObject &written)
{
    const PgResult committed = co_await transaction.commit();
    if (committed.ok())
        co_return;
    // A new object's file must not outlive its row.
    for (const QString &id : written.newFiles)
        files.remove(id);
    throw StorageFailure{storageErrorFrom(committed.error())};
}

QCoro::Task<> abandonObject(const ObjectFiles &files, Transaction &transaction, const WrittenObject &written)
{
    co_await transaction.rollback();
    for (const QString &id : written.newFiles)
        files.remove(id);
}

void previewLater(GatewayContext &context, const ObjectWrite &write, const WrittenObject &written, QByteArray bytes)
{
    if (!keepsPreviews(write.bucket) || validateObjectKey(previews::previewKeyOf(write.name)))
        return;
    writePreviewWhenMade(context.pool, ObjectFiles(context.config.storageRoot), write, written.version,
                         context.previews->preview(std::move(bytes)));
}

QCoro::Task<QString> storeObject(GatewayContext &context, const ObjectFiles &files, Transaction &transaction,
                                 const ObjectWrite &write, const QByteArray &bytes)
{
    const WrittenObject written = co_await writeObject(context.config, files, transaction, write, bytes);
    co_await commitObject(files, transaction, written);
    previewLater(context, write, written, bytes);
    co_return written.id;
}

} // namespace korvan::gateway::storage
