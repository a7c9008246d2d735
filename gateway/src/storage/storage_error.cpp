/*
 * Builds the storage API's error values and turns them into HTTP answers. Each factory ends in the
 * two-argument of(), which takes status, code and title from the catalogue row of an ErrorKind and
 * the message separately. That message is the catalogue's own text, that text with request values
 * filled in, or wording passed in by the caller. toResponse() then writes the value out as JSON.
 */
#include "storage/storage_error.h"

#include "common/log_text.h"

#include <QJsonObject>

namespace korvan::gateway::storage {

using enum ErrorKind;

HttpResponse StorageError::toResponse() const
{
    // An error with statusCode 404 leaves as HTTP 400 with the text "404" in the body, so the
    // finer status survives only there.
    const QJsonObject body{
        {"statusCode", QString::number(statusCode)}, {"code", code}, {"error", error}, {"message", message}};
    return HttpResponse::json(statusCode >= 500 ? 500 : 400, QJsonDocument(body));
}

StorageError StorageError::of(ErrorKind kind)
{
    return of(kind, catalogueMessage(kind));
}

StorageError StorageError::of(ErrorKind kind, QString message)
{
    const CataloguedError &row = catalogued(kind);
    return {row.status, QString::fromLatin1(row.code), QString::fromLatin1(row.title), std::move(message)};
}

StorageError StorageError::objectNotFound()
{
    return of(StorageObjectNotFound);
}

StorageError StorageError::bucketNotFound()
{
    return of(StorageBucketNotFound);
}

StorageError StorageError::duplicate()
{
    return of(StorageDuplicate);
}

StorageError StorageError::accessDenied(const QString &message)
{
    return of(StorageAccessDenied, message);
}

StorageError StorageError::invalidKey(const QString &key)
{
    return of(StorageInvalidKey, catalogueMessage(StorageInvalidKey).arg(key));
}

StorageError StorageError::invalidBucketName(const QString &bucket)
{
    return of(StorageInvalidBucketName, catalogueMessage(StorageInvalidBucketName).arg(bucket));
}

StorageError StorageError::invalidRequest(const QString &message)
{
    return of(StorageInvalidRequest, message);
}

StorageError StorageError::invalidJwt(const QString &message)
{
    return of(StorageInvalidJwt, message);
}

StorageError StorageError::invalidBearer(const QString &message)
{
    return of(StorageInvalidBearer, message);
}

StorageError StorageError::invalidSignature()
{
    return of(StorageInvalidSignature);
}

StorageError StorageError::entityTooLarge()
{
    return of(StorageEntityTooLarge);
}

StorageError StorageError::invalidMimeType(const QString &mimeType)
{
    return of(StorageInvalidMimeType, catalogueMessage(StorageInvalidMimeType).arg(mimeType));
}

StorageError StorageError::routeNotFound(const QByteArray &method, const QByteArray &path)
{
    // Both values go in through one arg() call, which fills the places in a single pass, so a
    // percent sign and digit inside the method is not mistaken for a place still to fill.
    return of(StorageRouteNotFound,
              catalogueMessage(StorageRouteNotFound).arg(QString::fromUtf8(method), QString::fromUtf8(path)));
}

StorageError StorageError::internal(const QString &message)
{
    return of(StorageInternal, message);
}

StorageError StorageError::unexpected(QByteArrayView detail)
{
    // StorageService::handle sends exceptions other than StorageFailure here, so their text can
    // name internals.
    logFault("storage", detail);
    return internal(QStringLiteral("Internal server error"));
}

} // namespace korvan::gateway::storage
