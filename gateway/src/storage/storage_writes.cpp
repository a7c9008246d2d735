/*
 * Writes, copies, moves and deletes stored objects, each change inside one database transaction
 * opened under the identity that acts: the caller's own or, for a signed upload link, the
 * platform's. Both kinds of upload meet in storeUpload, and copies join them at storeObject, which
 * receives the open transaction together with the bytes. Moves and deletions commit here instead,
 * and remove files only after the commit has succeeded. The statement helpers roll back before
 * they throw StorageFailure, so the transaction must not be used again once one of them has
 * thrown.
 */
#include "storage/storage_service.h"

#include "previews/photo_preview.h"
#include "storage/object_store.h"
#include "storage/signed_url.h"
#include "storage/upload_body.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace korvan::gateway::storage {

namespace {

// Only the word "true" counts, in any letter case and with blanks around it: " TRUE " asks for an
// upsert, "1" or "yes" does not.
bool upsertRequested(const HttpRequest &request)
{
    return request.header("x-upsert").trimmed().compare("true", Qt::CaseInsensitive) == 0;
}

// A missing field or one that is not a string reads as an empty key and goes through the same
// validation as any other, so callers get either a validated key or a StorageFailure.
QString keyIn(const QJsonObject &body, const QString &field)
{
    const QString key = body.value(field).toString();
    if (auto error = validateObjectKey(key))
        throw StorageFailure{*error};
    return key;
}

// The fallback stands in when the field is missing or not a string. An empty string sent
// explicitly is a string, so it is validated as it is and not replaced.
QString bucketIn(const QJsonObject &body, const QString &field, const QString &fallback = {})
{
    const QString bucket = body.value(field).toString(fallback);
    if (auto error = validateBucketName(bucket))
        throw StorageFailure{*error};
    return bucket;
}

// The source and destination of a move or copy.
struct Transfer
{
    QString bucket;
    QString sourceKey;
    QString destinationBucket;
    QString destinationKey;
};

Transfer transferIn(const QJsonObject &body)
{
    Transfer transfer;
    transfer.bucket = bucketIn(body, QStringLiteral("bucketId"));
    transfer.sourceKey = keyIn(body, QStringLiteral("sourceKey"));
    // The source bucket has to be read before this line, being the fallback: a body with bucketId
    // "a" and no destinationBucket gives a transfer within "a".
    transfer.destinationBucket = bucketIn(body, QStringLiteral("destinationBucket"), transfer.bucket);
    transfer.destinationKey = keyIn(body, QStringLiteral("destinationKey"));
    return transfer;
}

// The copy keeps the source's recorded type and cache settings; its own metadata follows copyMetadata.
ObjectWrite copyWrite(const ObjectRow &source, const QJsonObject &body, const Transfer &transfer,
                      const QString &ownerId, bool upsert)
{
    // A copy of the source's metadata in which one entry is replaced, so that type, size and cache
    // settings carry over while lastModified tells when the copy was made.
    QJsonObject metadata = source.metadata;
    metadata.insert(QStringLiteral("lastModified"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    // copyMetadata counts as true when it is absent or not a boolean, and the body's own metadata
    // is then ignored. With copyMetadata false and no metadata object in the body, the value stays
    // unset.
    std::optional<QJsonObject> userMetadata;
    if (body.value(QStringLiteral("copyMetadata")).toBool(true))
        userMetadata = source.userMetadata;
    else if (body.value(QStringLiteral("metadata")).isObject())
        userMetadata = body.value(QStringLiteral("metadata")).toObject();
    // The owner is the caller who copies, not the owner of the source.
    return {transfer.destinationBucket, transfer.destinationKey, ownerId, metadata, userMetadata, upsert};
}

// The statement's result; a StorageFailure when the database refuses it, the transaction ended first, so that the
// connection goes back to the pool instead of being closed with the transaction open.
QCoro::Task<PgResult> execOrFail(Transaction &transaction, PgStatement statement)
{
    PgResult result = co_await transaction.exec(std::move(statement));
    if (!result.ok()) {
        // The rollback has to be awaited here, before the throw, because a destructor run by the
        // exception cannot await anything.
        const StorageError failure = storageErrorFrom(result.error());
        co_await transaction.rollback();
        throw StorageFailure{failure};
    }
    co_return result;
}

// The rows of a statement that must find its object; likewise a StorageFailure, "not found" when it finds none.
QCoro::Task<PgResult> execFindingOrFail(Transaction &transaction, PgStatement statement)
{
    PgResult result = co_await execOrFail(transaction, std::move(statement));
    // The statement has to return a row for each object it touched, or success would look like
    // absence. A row that the policies hide from the caller is not returned either, so it too is
    // answered as "not found".
    if (result.rowCount() == 0) {
        co_await transaction.rollback();
        throw StorageFailure{StorageError::objectNotFound()};
    }
    co_return result;
}

// Deletes the previews of the photos just deleted and commits; only then, the rows gone for good, do the files go: a
// failed commit must leave the objects whole.
QCoro::Task<> finishDeletion(const ObjectFiles &files, Transaction &transaction, const QString &bucket,
                             const QStringList &deletedNames, QStringList deletedIds)
{
    // This runs in the same transaction as the deletion of the photos: if it is refused,
    // execOrFail rolls both back. The preview ids join the list passed in, so photo "A" with
    // preview "P" ends as the files "A" and "P" to remove.
    PgStatement previews = deletePreviewsOf(bucket, deletedNames);
    const PgResult previewsDeleted = co_await execOrFail(transaction, std::move(previews));
    for (int row = 0; row < previewsDeleted.rowCount(); ++row)
        deletedIds.append(QString::fromUtf8(previewsDeleted.value(row, 0)));
    const PgResult committed = co_await transaction.commit();
    if (!committed.ok())
        throw StorageFailure{storageErrorFrom(committed.error())};
    // A stop in the middle of this loop leaves files without rows, not rows without files.
    for (const QString &id : deletedIds)
        files.remove(id);
}

// A moved photo takes its preview along inside the move's transaction, replacing what stood at its new preview key as
// a preview made there would; at a key whose preview key would be refused it loses it. Returns the ids of the objects
// deleted on the way, whose files go once the move is committed.
QCoro::Task<QStringList> movePreview(Transaction &transaction, const Transfer &transfer)
{
    const QString from = previews::previewKeyOf(transfer.sourceKey);
    const QString to = previews::previewKeyOf(transfer.destinationKey);
    // When the preview would stay where it is there is nothing to do, and going on would do harm:
    // clearing the destination key below would delete the very preview that is to be moved.
    if (transfer.bucket == transfer.destinationBucket && from == to)
        co_return QStringList();
    PgStatement lookUp = selectObject(transfer.bucket, from);
    const PgResult found = co_await execOrFail(transaction, std::move(lookUp));
    if (found.rowCount() == 0)
        co_return QStringList();
    // validateObjectKey returns an error for a key it refuses, so `keyed` means that the new
    // preview key can be used. One deletion follows in either case: of whatever stands at the new
    // key, which frees it for the move, or of the preview itself when it has nowhere to go.
    const bool keyed = !validateObjectKey(to);
    PgStatement clear = keyed ? deleteObject(transfer.destinationBucket, to) : deleteObject(transfer.bucket, from);
    const PgResult cleared = co_await execOrFail(transaction, std::move(clear));
    if (keyed) {
        PgStatement move = moveObject(transfer.bucket, from, transfer.destinationBucket, to);
        // Unlike the move of the photo, a preview move that matches no row is not treated as a
        // failure.
        co_await execOrFail(transaction, std::move(move));
    }
    // Only the ids of deleted rows are returned. A moved preview keeps its id and therefore its
    // file, and the list is empty when nothing stood at the new key.
    QStringList deletedIds;
    for (int row = 0; row < cleared.rowCount(); ++row)
        deletedIds.append(QString::fromUtf8(cleared.value(row, 0)));
    co_return deletedIds;
}

// Bucket "photos" and key "a/b.png" are answered as Key "photos/a/b.png".
QJsonObject keyAnswer(const QString &bucket, const QString &key, const QString &id)
{
    return {{"Key", bucket + u'/' + key}, {"Id", id}};
}

} // namespace

QCoro::Task<HttpResponse> StorageService::upload(const HttpRequest &request, const StorageRoute &route)
{
    const Caller caller = requireCaller(request);
    DbIdentity identity = caller.identity();
    const QString owner = caller.userId();
    // The update route always overwrites, whatever the header says; on the other upload route the
    // caller has to ask for it.
    const bool upsert = route.operation == StorageOperation::Update || upsertRequested(request);
    co_return co_await storeUpload(request, route, std::move(identity), owner, upsert);
}

QCoro::Task<HttpResponse> StorageService::uploadSigned(const HttpRequest &request, const StorageRoute &route)
{
    // The token is checked against the bucket and key of this route and for the upload purpose,
    // before the body is parsed or a connection is taken.
    const auto claims = verifyObjectToken(request.queryValue(u"token").toUtf8(), LinkPurpose::Upload, route.bucket,
                                          route.key, m_context.config.jwtSecret);
    if (const auto *error = std::get_if<StorageError>(&claims))
        co_return error->toResponse();
    // The link was handed out only to a caller whom the policies let upload here; its holder writes as that
    // caller would have, past the policies.
    DbIdentity identity = platformIdentity();
    // Owner and upsert come from the claims that signUpload put into the token; an x-upsert header
    // sent along with the upload is not consulted.
    const QString owner = std::get<QJsonObject>(claims).value(QStringLiteral("owner")).toString();
    const bool upsert = std::get<QJsonObject>(claims).value(QStringLiteral("upsert")).toBool();
    co_return co_await storeUpload(request, route, std::move(identity), owner, upsert);
}

QCoro::Task<HttpResponse> StorageService::storeUpload(const HttpRequest &request, const StorageRoute &route,
                                                      DbIdentity identity, QString ownerId, bool upsert)
{
    // The body is parsed before the transaction begins, so a malformed upload is answered without
    // taking a connection from the pool.
    auto parsed = readUploadBody(request);
    if (const auto *error = std::get_if<StorageError>(&parsed))
        co_return error->toResponse();
    // A reference into `parsed`, which lives in the coroutine's frame and so stays valid across
    // the awaits below.
    const UploadBody &body = std::get<UploadBody>(parsed);
    const ObjectWrite write{route.bucket,      route.key,
                            ownerId,           objectMetadata(body.bytes, body.mimeType, body.cacheControl),
                            body.userMetadata, upsert};
    Transaction transaction = co_await Transaction::begin(*m_context.pool, std::move(identity));
    const QString id = co_await storeObject(m_context, m_files, transaction, write, body.bytes);
    co_return HttpResponse::json(200, QJsonDocument(keyAnswer(route.bucket, route.key, id)));
}

QCoro::Task<HttpResponse> StorageService::signUpload(const HttpRequest &request, const StorageRoute &route)
{
    const Caller caller = requireCaller(request);
    // The same value goes into the trial insert and into the token. They have to agree, because
    // uploadSigned writes past the policies and this trial is the only time they are asked.
    const bool upsert = upsertRequested(request);
    // A link is handed out only when the caller could upload there now: the insert is tried and rolled back.
    const ObjectWrite probe{route.bucket, route.key, caller.userId(), QJsonObject(), std::nullopt, upsert};
    PgStatement statement = insertObject(probe);
    const PgResult tried = co_await runOne(caller, std::move(statement), true);
    if (!tried.ok())
        co_return storageErrorFrom(tried.error()).toResponse();
    const QByteArray token =
        signUploadToken(route.bucket, route.key, caller.userId(), upsert, m_context.config.jwtSecret);
    const QJsonObject answer{{"url", signedUrlPath(LinkPurpose::Upload, route.bucket, route.key, token)},
                             {"token", QString::fromLatin1(token)}};
    co_return HttpResponse::json(200, QJsonDocument(answer));
}

QCoro::Task<HttpResponse> StorageService::copy(const HttpRequest &request)
{
    const Caller caller = requireCaller(request);
    const QJsonObject body = jsonBodyOf(request);
    const Transfer transfer = transferIn(body);
    DbIdentity identity = caller.identity();
    Transaction transaction = co_await Transaction::begin(*m_context.pool, std::move(identity));
    // The source is read under the caller's identity, so copying needs the right to read it as
    // well as the right to write the destination.
    PgStatement sourceQuery = selectObject(transfer.bucket, transfer.sourceKey);
    const PgResult sourceResult = co_await transaction.exec(std::move(sourceQuery));
    const auto source = sourceResult.ok() ? objectFrom(sourceResult) : std::nullopt;
    const auto bytes = source ? m_files.read(source->id) : std::nullopt;
    // Three cases meet here: the query was refused, no row was visible, or the row's file could
    // not be read. The first is answered with the database's error, the other two with "not
    // found", and the transaction is ended once for all of them.
    if (!bytes) {
        co_await transaction.rollback();
        throw StorageFailure{sourceResult.ok() ? StorageError::objectNotFound()
                                               : storageErrorFrom(sourceResult.error())};
    }
    const ObjectWrite write = copyWrite(*source, body, transfer, caller.userId(), upsertRequested(request));
    const QString id = co_await storeObject(m_context, m_files, transaction, write, *bytes);
    co_return HttpResponse::json(200,
                                 QJsonDocument(keyAnswer(transfer.destinationBucket, transfer.destinationKey, id)));
}

QCoro::Task<HttpResponse> StorageService::move(const HttpRequest &request)
{
    const Caller caller = requireCaller(request);
    const Transfer transfer = transferIn(jsonBodyOf(request));
    DbIdentity identity = caller.identity();
    Transaction transaction = co_await Transaction::begin(*m_context.pool, std::move(identity));
    // The file is named after the object's id, which a move keeps: only the row changes.
    PgStatement statement =
        moveObject(transfer.bucket, transfer.sourceKey, transfer.destinationBucket, transfer.destinationKey);
    co_await execFindingOrFail(transaction, std::move(statement));
    // This comes after the photo's own move, which throws when the photo is not found, so no
    // preview is touched for a move that does not happen.
    const QStringList deletedIds = co_await movePreview(transaction, transfer);
    const PgResult committed = co_await transaction.commit();
    if (!committed.ok())
        co_return storageErrorFrom(committed.error()).toResponse();
    // These are the files of previews deleted on the way; the moved photo's file is not among
    // them.
    for (const QString &id : deletedIds)
        m_files.remove(id);
    co_return HttpResponse::json(200, QJsonDocument(QJsonObject{{"message", QStringLiteral("Successfully moved")}}));
}

QCoro::Task<HttpResponse> StorageService::remove(const HttpRequest &request, const StorageRoute &route)
{
    DbIdentity identity = requireCaller(request).identity();
    Transaction transaction = co_await Transaction::begin(*m_context.pool, std::move(identity));
    PgStatement statement = deleteObject(route.bucket, route.key);
    const PgResult deleted = co_await execFindingOrFail(transaction, std::move(statement));
    // Row 0 is sure to exist, as execFindingOrFail throws on an empty result.
    const QStringList ids{QString::fromUtf8(deleted.value(0, 0))};
    const QStringList names{route.key};
    co_await finishDeletion(m_files, transaction, route.bucket, names, ids);
    co_return HttpResponse::json(200, QJsonDocument(QJsonObject{{"message", QStringLiteral("Successfully deleted")}}));
}

QCoro::Task<HttpResponse> StorageService::removeMany(const HttpRequest &request, const StorageRoute &route)
{
    const Caller caller = requireCaller(request);
    const QJsonValue prefixes = jsonBodyOf(request).value(QStringLiteral("prefixes"));
    QStringList names;
    for (const QJsonValue &name : prefixes.toArray())
        names.append(name.toString());
    // A value that is no array yields no names and is refused like an empty list; 1000 names pass
    // and 1001 do not. Entries that are not strings count as empty names.
    if (!prefixes.isArray() || names.isEmpty() || names.size() > 1000)
        co_return StorageError::invalidRequest(QStringLiteral("body/prefixes must be a list of 1 to 1000 names"))
            .toResponse();
    DbIdentity identity = caller.identity();
    Transaction transaction = co_await Transaction::begin(*m_context.pool, std::move(identity));
    PgStatement statement = deleteObjects(route.bucket, names);
    // Names that match no object are no error here, unlike in the removal of a single object.
    const PgResult deleted = co_await execOrFail(transaction, std::move(statement));
    // The statement answers with a single row of JSON texts: the response body in column 0, the
    // deleted ids in column 1 and their names in column 2. A column holding ["x","y"] becomes a
    // list of two strings.
    const auto textsOf = [&deleted](int column) {
        QStringList texts;
        for (const QJsonValue &text : QJsonDocument::fromJson(deleted.value(0, column)).array())
            texts.append(text.toString());
        return texts;
    };
    const QStringList ids = textsOf(1);
    // Previews are looked up by the names really deleted, not by those requested, so a photo that
    // the policies kept also keeps its preview.
    const QStringList deletedNames = textsOf(2);
    co_await finishDeletion(m_files, transaction, route.bucket, deletedNames, ids);
    co_return HttpResponse::json(200, deleted.value(0, 0));
}

} // namespace korvan::gateway::storage
