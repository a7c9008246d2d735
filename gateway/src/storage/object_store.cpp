#include "storage/object_store.h"

#include "previews/photo_preview.h"
#include "storage/storage_route.h"
#include "storage/upload_body.h"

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

struct PreviewObject
{
    ObjectWrite write;
    QByteArray bytes;
};

// The preview of a photo: with the photo's owner and cache settings, replacing any earlier one at its key.
std::optional<PreviewObject> previewOf(const ObjectWrite &photo, const QByteArray &bytes)
{
    if (!keepsPreviews(photo.bucket))
        return std::nullopt;
    const QString key = previews::previewKeyOf(photo.name);
    if (validateObjectKey(key))
        return std::nullopt;
    std::optional<QByteArray> preview = previews::photoPreview(bytes);
    if (!preview)
        return std::nullopt;
    const QByteArray cacheControl = photo.metadata.value(QStringLiteral("cacheControl")).toString().toUtf8();
    return PreviewObject{
        {photo.bucket, key, photo.ownerId, objectMetadata(*preview, "image/jpeg", cacheControl), std::nullopt, true},
        *std::move(preview)};
}

// Records the object's row and puts its file in place; a new object's id joins the files to take back.
QCoro::Task<std::optional<StorageError>> placeObject(const ObjectFiles &files, Transaction &transaction,
                                                     const ObjectWrite &write, const QByteArray &bytes,
                                                     WrittenObject &written, QString &id)
{
    std::optional<ObjectFiles::Staged> staged = files.stage(bytes);
    if (!staged)
        co_return StorageError::internal(QStringLiteral("The object could not be written"));
    PgStatement insert = insertObject(write);
    const PgResult recorded = co_await transaction.exec(std::move(insert));
    if (!recorded.ok())
        co_return storageErrorFrom(recorded.error());
    id = QString::fromUtf8(recorded.value(0, 0));
    if (!files.place(*staged, id))
        co_return StorageError::internal(QStringLiteral("The object could not be written"));
    // An overwritten object's file already holds the new bytes: only a new one is taken back.
    if (recorded.value(0, 1) == "t")
        written.newFiles.append(id);
    co_return std::nullopt;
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
        failure = co_await placeObject(files, transaction, write, bytes, written, written.id);
    if (!failure) {
        // Made with the photo, in its transaction: a row that names the photo finds its preview already there.
        const std::optional<PreviewObject> preview = previewOf(write, bytes);
        QString previewId;
        if (preview)
            failure = co_await placeObject(files, transaction, preview->write, preview->bytes, written, previewId);
    }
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

QCoro::Task<QString> storeObject(const GatewayConfig &config, const ObjectFiles &files, Transaction &transaction,
                                 const ObjectWrite &write, const QByteArray &bytes)
{
    const WrittenObject written = co_await writeObject(config, files, transaction, write, bytes);
    co_await commitObject(files, transaction, written);
    co_return written.id;
}

} // namespace korvan::gateway::storage
