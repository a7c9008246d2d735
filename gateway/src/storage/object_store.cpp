/*
 * Writes an object as a database row and a file kept under the row's id. writeObject checks the
 * bucket's limits, then placeObject stages the bytes, records the row and places the file, all
 * inside the caller's open transaction. WrittenObject carries the ids of the new files that must
 * go if that transaction does not commit. After a successful writeObject the caller ends with
 * commitObject or abandonObject; storeObject runs the whole sequence up to the commit.
 */
#include "storage/object_store.h"

#include "storage/owed_previews.h"
#include "storage/storage_route.h"
#include "storage/storage_service.h"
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
    // The smaller limit wins, and a bucket without one gets the gateway's: with 50 MB on the
    // bucket and 20 MB on the gateway, 30 MB is refused. A size equal to the limit passes.
    if (size > qMin(bucket->fileSizeLimit.value_or(gatewayLimit), gatewayLimit))
        return StorageError::entityTooLarge();
    // Metadata without a text `mimetype` gives an empty type, which is still checked against the
    // bucket's list.
    const QByteArray mimeType = write.metadata.value(QStringLiteral("mimetype")).toString().toUtf8();
    if (!mimeTypeAllowed(mimeType, bucket->allowedMimeTypes))
        return StorageError::invalidMimeType(QString::fromUtf8(mimeType));
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<StorageError>> placeObject(const ObjectFiles &files, Transaction &transaction,
                                                     const ObjectWrite &write, const QByteArray &bytes,
                                                     WrittenObject &written)
{
    // Staged before the insert, so that bytes that cannot be written fail before a row is
    // recorded.
    std::optional<ObjectFiles::Staged> staged = files.stage(bytes);
    if (!staged)
        co_return StorageError::internal(QStringLiteral("The object could not be written"));
    PgStatement insert = insertObject(write);
    const PgResult recorded = co_await transaction.exec(std::move(insert));
    if (!recorded.ok())
        co_return storageErrorFrom(recorded.error());
    written.id = QString::fromUtf8(recorded.value(0, 0));
    written.version = QString::fromUtf8(recorded.value(0, 2));
    // The file goes under the id the insert returned, so it can be placed only once the row is
    // recorded.
    if (!files.place(*staged, written.id))
        co_return StorageError::internal(QStringLiteral("The object could not be written"));
    // An overwritten object's file already holds the new bytes: only a new one is taken back.
    if (recorded.value(0, 1) == "t")
        written.newFiles.append(written.id);
    co_return std::nullopt;
}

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
    // A refusal by the bucket and a failed placement both end here. The rollback is awaited before
    // the throw, so a caller that catches StorageFailure has nothing left to abandon.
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

QCoro::Task<QString> storeObject(GatewayContext &context, const ObjectFiles &files, Transaction &transaction,
                                 const ObjectWrite &write, const QByteArray &bytes)
{
    const WrittenObject written = co_await writeObject(context.config, files, transaction, write, bytes);
    co_await commitObject(files, transaction, written);
    // Must follow the commit: the query for owed photos runs in a transaction of its own, which
    // cannot see this one's uncommitted rows.
    makeOwedPreviews(context);
    co_return written.id;
}

} // namespace korvan::gateway::storage
