#include "storage/object_store.h"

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

} // namespace

// Arguments of awaited calls are named locals throughout: GCC 12 destroys temporaries inside a co_await
// expression twice.
QCoro::Task<QString> storeObject(const GatewayConfig &config, const ObjectFiles &files, Transaction &transaction,
                                 const ObjectWrite &write, const QByteArray &bytes)
{
    PgStatement bucketQuery = selectBucket(write.bucket);
    const PgResult bucketResult = co_await transaction.exec(std::move(bucketQuery));
    std::optional<StorageError> failure = admissionError(config, bucketResult, write, bytes.size());
    std::optional<ObjectFiles::Staged> staged;
    if (!failure) {
        staged = files.stage(bytes);
        if (!staged)
            failure = StorageError::internal(QStringLiteral("The object could not be written"));
    }
    QString id;
    bool inserted = false;
    if (!failure) {
        PgStatement insert = insertObject(write);
        const PgResult recorded = co_await transaction.exec(std::move(insert));
        if (recorded.ok()) {
            id = QString::fromUtf8(recorded.value(0, 0));
            inserted = recorded.value(0, 1) == "t";
        } else {
            failure = storageErrorFrom(recorded.error());
        }
    }
    if (!failure && !files.place(*staged, id))
        failure = StorageError::internal(QStringLiteral("The object could not be written"));
    if (failure) {
        co_await transaction.rollback();
        throw StorageFailure{*failure};
    }
    const PgResult committed = co_await transaction.commit();
    if (!committed.ok()) {
        // A new object's file must not outlive its row; an overwritten one already holds the new bytes.
        if (inserted)
            files.remove(id);
        throw StorageFailure{storageErrorFrom(committed.error())};
    }
    co_return id;
}

} // namespace korvan::gateway::storage
