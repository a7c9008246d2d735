#include "storage/storage_error.h"

#include "common/log_text.h"

#include <QJsonObject>

namespace korvan::gateway::storage {

HttpResponse StorageError::toResponse() const
{
    const QJsonObject body{
        {"statusCode", QString::number(statusCode)}, {"code", code}, {"error", error}, {"message", message}};
    return HttpResponse::json(statusCode >= 500 ? 500 : 400, QJsonDocument(body));
}

StorageError StorageError::objectNotFound()
{
    return {404, QStringLiteral("NoSuchKey"), QStringLiteral("not_found"), QStringLiteral("Object not found")};
}

StorageError StorageError::bucketNotFound()
{
    return {404, QStringLiteral("NoSuchBucket"), QStringLiteral("Bucket not found"),
            QStringLiteral("Bucket not found")};
}

StorageError StorageError::duplicate()
{
    return {409, QStringLiteral("Duplicate"), QStringLiteral("Duplicate"),
            QStringLiteral("The resource already exists")};
}

StorageError StorageError::accessDenied(const QString &message)
{
    return {403, QStringLiteral("Unauthorized"), QStringLiteral("Unauthorized"), message};
}

StorageError StorageError::invalidKey(const QString &key)
{
    return {400, QStringLiteral("InvalidKey"), QStringLiteral("Invalid Input"),
            QStringLiteral("Invalid key: %1").arg(key)};
}

StorageError StorageError::invalidBucketName(const QString &bucket)
{
    return {400, QStringLiteral("InvalidBucketName"), QStringLiteral("Invalid Input"),
            QStringLiteral("Bucket name invalid: %1").arg(bucket)};
}

StorageError StorageError::invalidRequest(const QString &message)
{
    return {400, QStringLiteral("InvalidRequest"), QStringLiteral("Bad Request"), message};
}

StorageError StorageError::invalidJwt(const QString &message)
{
    return {400, QStringLiteral("InvalidJWT"), QStringLiteral("InvalidJWT"), message};
}

StorageError StorageError::invalidBearer(const QString &message)
{
    return {403, QStringLiteral("InvalidJWT"), QStringLiteral("Unauthorized"), message};
}

StorageError StorageError::invalidSignature()
{
    return {400, QStringLiteral("InvalidSignature"), QStringLiteral("InvalidSignature"),
            QStringLiteral("The url and token do not match")};
}

StorageError StorageError::entityTooLarge()
{
    return {413, QStringLiteral("EntityTooLarge"), QStringLiteral("Payload too large"),
            QStringLiteral("The object exceeded the maximum allowed size")};
}

StorageError StorageError::invalidMimeType(const QString &mimeType)
{
    return {415, QStringLiteral("InvalidMimeType"), QStringLiteral("invalid_mime_type"),
            QStringLiteral("mime type %1 is not supported").arg(mimeType)};
}

StorageError StorageError::routeNotFound(const QByteArray &method, const QByteArray &path)
{
    return {404, QStringLiteral("NotFound"), QStringLiteral("Not Found"),
            QStringLiteral("Route %1:%2 not found").arg(QString::fromUtf8(method), QString::fromUtf8(path))};
}

StorageError StorageError::internal(const QString &message)
{
    return {500, QStringLiteral("InternalError"), QStringLiteral("Internal"), message};
}

StorageError StorageError::unexpected(QByteArrayView detail)
{
    logFault("storage", detail);
    return internal(QStringLiteral("Internal server error"));
}

} // namespace korvan::gateway::storage
