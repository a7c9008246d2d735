/*
 * Answers the requests below /storage/v1. handle() parses the path, refuses ended sessions and
 * lets dispatch() pick the operation. Operations look objects up in the database under an
 * identity, and that lookup decides access; the bytes are then read from the file store by the
 * row's id. Helpers report failures by throwing StorageFailure, which handle() alone turns into a
 * response, so code that can throw it must run inside that try block.
 */
#include "storage/storage_service.h"

#include "storage/signed_url.h"
#include "storage/upload_body.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <QUrl>

#include <exception>
#include <memory>

namespace korvan::gateway::storage {

namespace {

// Serves both to register the route and to strip the prefix in handle(). It must stay ASCII, since
// its length in UTF-16 units is used there as a count of bytes.
constexpr QStringView kStoragePrefix = u"/storage/v1";

// Returns the same result it was given, so it can wrap a result inside another call; the reference
// lives no longer than the argument.
const PgResult &checked(const PgResult &result)
{
    if (!result.ok())
        throw StorageFailure{storageErrorFrom(result.error())};
    return result;
}

qint64 expiresInOf(const QJsonObject &body)
{
    // A missing or non-numeric value is not a double and is refused too. The upper bound keeps the
    // conversion to qint64 in range, and a fraction is cut off, so 90.7 becomes 90 seconds.
    const QJsonValue value = body.value(QStringLiteral("expiresIn"));
    if (!value.isDouble() || value.toDouble() < 1 || value.toDouble() > 1e11)
        throw StorageFailure{StorageError::invalidRequest(QStringLiteral("body/expiresIn must be a number >= 1"))};
    return qint64(value.toDouble());
}

QStringList stringArrayOf(const QJsonObject &body, const QString &field)
{
    const QJsonValue value = body.value(field);
    QStringList items;
    // toArray() gives an empty array for a value of another type, so the loop is skipped and the
    // check below refuses it.
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            throw StorageFailure{StorageError::invalidRequest(QStringLiteral("body/%1 must hold texts").arg(field))};
        items.append(item.toString());
    }
    if (!value.isArray() || items.isEmpty() || items.size() > 1000)
        throw StorageFailure{
            StorageError::invalidRequest(QStringLiteral("body/%1 must be a list of 1 to 1000 texts").arg(field))};
    return items;
}

// Strips the outer slashes only: "/a/b//" becomes "a/b", and a text of nothing but slashes becomes
// empty.
QString trimmedSlashes(QString text)
{
    while (text.startsWith(u'/'))
        text.remove(0, 1);
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

ListQuery listQueryFrom(const QString &bucket, const QJsonObject &body)
{
    ListQuery query;
    query.bucket = bucket;
    // A prefix or search that is missing or not a text counts as empty, whereas a limit or offset
    // of the wrong type is refused.
    query.prefix = trimmedSlashes(body.value(QStringLiteral("prefix")).toString());
    query.search = body.value(QStringLiteral("search")).toString();
    // Absent and null both take the fallback. 0 passes, while -1, 2.5 and "10" as a text are
    // refused.
    const auto count = [&](const char *field, qint64 fallback) {
        const QJsonValue value = body.value(QLatin1String(field));
        if (value.isUndefined() || value.isNull())
            return fallback;
        if (!value.isDouble() || value.toDouble() < 0 || value.toDouble() != std::floor(value.toDouble()))
            throw StorageFailure{StorageError::invalidRequest(
                QStringLiteral("body/%1 must be a whole number >= 0").arg(QLatin1String(field)))};
        return qint64(value.toDouble());
    };
    query.limit = count("limit", 100);
    query.offset = count("offset", 0);
    const QJsonObject sortBy = body.value(QStringLiteral("sortBy")).toObject();
    const QString column = sortBy.value(QStringLiteral("column")).toString(QStringLiteral("name"));
    const QString order = sortBy.value(QStringLiteral("order")).toString(QStringLiteral("asc")).toLower();
    // The client's column name is only looked up here and goes on as an enum value, so its text
    // does not enter the ListQuery. The lookup is case-sensitive, while the order has been
    // lowercased and may come as "DESC".
    static const QHash<QString, ListSortColumn> columns{
        {QStringLiteral("name"), ListSortColumn::Name},
        {QStringLiteral("updated_at"), ListSortColumn::UpdatedAt},
        {QStringLiteral("created_at"), ListSortColumn::CreatedAt},
        {QStringLiteral("last_accessed_at"), ListSortColumn::LastAccessedAt}};
    if (!columns.contains(column) || (order != u"asc" && order != u"desc"))
        throw StorageFailure{
            StorageError::invalidRequest(QStringLiteral("body/sortBy must name a column and asc or desc"))};
    query.column = columns.value(column);
    query.ascending = order == u"asc";
    return query;
}

// HTTP dates need English names and GMT, hence the C locale and the change to UTC:
// "2024-03-05T10:00:00+01:00" becomes "Tue, 05 Mar 2024 09:00:00 GMT". An unreadable time gives an
// empty result, and objectResponse then leaves the header out.
QByteArray httpDate(const QString &isoTime)
{
    const QDateTime time = QDateTime::fromString(isoTime, Qt::ISODateWithMs).toUTC();
    if (!time.isValid())
        return {};
    return QLocale::c().toString(time, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

// attachment; filename="<plain ASCII>"; filename*=UTF-8''<percent-encoded>
QByteArray attachmentDisposition(const QString &fileName)
{
    // Quotes, backslashes, control characters and non-ASCII become underscores, because they could
    // end the quoted name or break the header line. The second form keeps the real name: é.pdf is
    // sent as "_.pdf" and as "%C3%A9.pdf".
    QByteArray plain;
    for (QChar c : fileName)
        plain.append(c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\' ? char(c.unicode()) : '_');
    return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName);
}

} // namespace

// The identity for reads that no signed-in caller vouches for. download() uses it for public and
// signed links, so the bucket's public flag or the token must be checked before an object is
// handed out.
DbIdentity platformIdentity()
{
    return {"service_role", R"({"role":"service_role"})"};
}

QJsonObject jsonBodyOf(const HttpRequest &request)
{
    QJsonParseError error;
    // An empty body is a parse error, so operations that read their options here need at least
    // "{}".
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw StorageFailure{StorageError::invalidRequest(QStringLiteral("body must be a JSON object"))};
    return document.object();
}

StorageService::StorageService(GatewayContext &context) : m_context(context), m_files(context.config.storageRoot) {}

Caller StorageService::requireCaller(const HttpRequest &request) const
{
    // The result holds either a Caller or a CallerError; once the error case has thrown, std::get
    // cannot fail.
    auto resolved = resolveCaller(request, m_context.config, false);
    if (const auto *error = std::get_if<CallerError>(&resolved))
        throw StorageFailure{StorageError::invalidBearer(error->message)};
    return std::get<Caller>(resolved);
}

// Runs for all parsed routes, public and signed ones included. A request whose caller cannot be
// resolved passes, since such links need none; operations that do need one refuse it in
// requireCaller. A caller who does resolve but whose session has ended is refused even on a public
// object.
QCoro::Task<> StorageService::refuseEndedSession(const HttpRequest &request)
{
    const auto resolved = resolveCaller(request, m_context.config, false);
    const Caller *caller = std::get_if<Caller>(&resolved);
    if (caller && !co_await sessionStillOpen(m_context, *caller))
        throw StorageFailure{StorageError::invalidBearer(SessionCheck::endedMessage())};
}

// The request is taken by value so that the coroutine owns it: dispatch() and the operations hold
// references to it across their suspensions.
QCoro::Task<HttpResponse> StorageService::handle(HttpRequest request)
{
    try {
        const QByteArray rawPath = request.rawPath.mid(kStoragePrefix.size());
        auto parsed = parseStorageRoute(request.method, rawPath);
        // A malformed path is answered before any session lookup.
        if (const auto *error = std::get_if<StorageError>(&parsed))
            co_return error->toResponse();
        co_await refuseEndedSession(request);
        // The task is awaited here instead of being passed on, so that what it throws arrives
        // inside this try block.
        co_return co_await dispatch(request, std::get<StorageRoute>(parsed));
    } catch (const StorageFailure &failure) {
        // StorageFailure does not derive from std::exception, so it needs its own handler; its
        // error is already worded for the client.
        co_return failure.error.toResponse();
    } catch (const std::exception &error) {
        co_return StorageError::unexpected(error.what()).toResponse();
    }
}

QCoro::Task<HttpResponse> StorageService::dispatch(const HttpRequest &request, const StorageRoute &route)
{
    switch (route.operation) {
    case StorageOperation::Upload:
    case StorageOperation::Update:
        co_return co_await upload(request, route);
    case StorageOperation::Download:
    case StorageOperation::DownloadPublic:
    // Info shares the path of the downloads because access is decided the same way; download()
    // separates them once the row is found.
    case StorageOperation::DownloadSigned:
    case StorageOperation::Info:
    case StorageOperation::InfoPublic:
        co_return co_await download(request, route);
    case StorageOperation::Delete:
        co_return co_await remove(request, route);
    case StorageOperation::DeleteMany:
        co_return co_await removeMany(request, route);
    case StorageOperation::Sign:
        co_return co_await sign(request, route);
    case StorageOperation::SignMany:
        co_return co_await signMany(request, route);
    case StorageOperation::Move:
        co_return co_await move(request);
    case StorageOperation::Copy:
        co_return co_await copy(request);
    case StorageOperation::List:
        co_return co_await list(request, route);
    case StorageOperation::SignUpload:
        co_return co_await signUpload(request, route);
    case StorageOperation::UploadSigned:
        co_return co_await uploadSigned(request, route);
    }
    // Reached only if the operation matches none of the cases. With no default label, a compiler
    // can warn when a new operation is left out.
    co_return StorageError::routeNotFound(request.method, request.rawPath).toResponse();
}

QCoro::Task<HttpResponse> StorageService::download(const HttpRequest &request, const StorageRoute &route)
{
    const StorageOperation operation = route.operation;
    const bool publicRead = operation == StorageOperation::DownloadPublic || operation == StorageOperation::InfoPublic;
    // Starts as the platform and is replaced by the caller's identity unless the link is public or
    // signed. A new kind of read that lands here must prove its access in one of these branches.
    DbIdentity identity = platformIdentity();
    if (operation == StorageOperation::DownloadSigned) {
        // The token is checked against the bucket and key of this path, so a link for one object
        // does not open another.
        const auto claims = verifyObjectToken(request.queryValue(u"token").toUtf8(), LinkPurpose::Download,
                                              route.bucket, route.key, m_context.config.jwtSecret);
        if (const auto *error = std::get_if<StorageError>(&claims))
            throw StorageFailure{*error};
    } else if (!publicRead) {
        identity = requireCaller(request).identity();
    }

    const ObjectRow row = co_await findObject(std::move(identity), route, publicRead);
    if (operation != StorageOperation::Info && operation != StorageOperation::InfoPublic)
        co_return objectResponse(row, request);
    // Info answers from the database row alone, without touching the stored bytes. A metadata
    // value that is absent is undefined, and QJsonObject leaves such a field out.
    const QJsonObject info{{"id", row.id},
                           {"name", row.name},
                           {"version", row.version},
                           {"bucket_id", row.bucket},
                           {"size", row.metadata.value(QStringLiteral("size"))},
                           {"content_type", row.metadata.value(QStringLiteral("mimetype"))},
                           {"cache_control", row.metadata.value(QStringLiteral("cacheControl"))},
                           {"etag", row.metadata.value(QStringLiteral("eTag"))},
                           {"metadata", row.userMetadata},
                           {"last_modified", row.updatedAt},
                           {"created_at", row.createdAt}};
    co_return HttpResponse::json(200, QJsonDocument(info));
}

// Reads one object as the given identity and throws when there is no row. With publicBucketOnly
// the bucket is read in the same transaction and must be public.
QCoro::Task<ObjectRow> StorageService::findObject(DbIdentity identity, const StorageRoute &route, bool publicBucketOnly)
{
    std::vector<PgStatement> statements;
    // The order fixes the indexes used below: the object is result 0, and the bucket, when asked
    // for, is result 1.
    statements.push_back(selectObject(route.bucket, route.key));
    if (publicBucketOnly)
        statements.push_back(selectBucket(route.bucket));
    const std::vector<PgResult> results = co_await runInTransaction(*m_context.pool, std::move(identity),
                                                                    std::move(statements), TransactionEnd::Rollback);
    // The bucket is judged before the object, so a private bucket gives the same answer as a
    // missing one, whether or not the key exists in it.
    if (publicBucketOnly) {
        const auto bucket = bucketFrom(checked(results.at(1)));
        if (!bucket || !bucket->isPublic)
            throw StorageFailure{StorageError::bucketNotFound()};
    }
    const auto row = objectFrom(checked(results.at(0)));
    if (!row)
        throw StorageFailure{StorageError::objectNotFound()};
    co_return *row;
}

// Runs a single statement as the caller. The result comes back unchecked, so callers must pass it
// through checked() before reading rows from it.
QCoro::Task<PgResult> StorageService::runOne(const Caller &caller, PgStatement statement, bool readOnly)
{
    DbIdentity identity = caller.identity();
    std::vector<PgStatement> statements;
    statements.push_back(std::move(statement));
    std::vector<PgResult> results =
        co_await runInTransaction(*m_context.pool, std::move(identity), std::move(statements),
                                  readOnly ? TransactionEnd::Rollback : TransactionEnd::CommitWrites);
    co_return std::move(results.at(0));
}

HttpResponse StorageService::objectResponse(const ObjectRow &row, const HttpRequest &request) const
{
    const QByteArray eTag = row.metadata.value(QStringLiteral("eTag")).toString().toUtf8();
    // A row without a recorded type is served as plain bytes, and one without a cache rule as
    // "no-cache".
    const QByteArray mimeType =
        row.metadata.value(QStringLiteral("mimetype")).toString(QStringLiteral("application/octet-stream")).toUtf8();
    HttpResponse response;
    response.setHeader("Content-Type", mimeType);
    response.setHeader(
        "Cache-Control",
        row.metadata.value(QStringLiteral("cacheControl")).toString(QStringLiteral("no-cache")).toUtf8());
    if (!eTag.isEmpty())
        response.setHeader("ETag", eTag);
    if (const QByteArray modified = httpDate(row.metadata.value(QStringLiteral("lastModified")).toString());
        !modified.isEmpty())
        response.setHeader("Last-Modified", modified);
    // Keeps browsers from guessing another type than the one declared, for instance HTML inside a
    // file stored as an image.
    response.setHeader("X-Content-Type-Options", "nosniff");
    // Objects share their origin with the public phone pages: a stored SVG or HTML opened by itself runs no
    // script and reaches nothing of that origin.
    response.setHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox");

    const QList<QPair<QString, QString>> query = request.queryItems();
    const auto download =
        std::find_if(query.begin(), query.end(), [](const auto &item) { return item.first == u"download"; });
    // A bare "download" parameter takes the last segment of the object's name, so "a/b/c.png" is
    // saved as "c.png"; a value replaces that name. Without the parameter, only types accepted by
    // isInlineImageType may open in the browser, and the rest are sent as attachments.
    if (download != query.end())
        response.setHeader(
            "Content-Disposition",
            attachmentDisposition(download->second.isEmpty() ? row.name.section(u'/', -1) : download->second));
    else if (!isInlineImageType(mimeType))
        response.setHeader("Content-Disposition", "attachment");

    // The comparison is exact, against one tag or "*". A list of tags or a weak "W/" form does not
    // match and simply gets the full answer.
    const QByteArray ifNoneMatch = request.header("if-none-match").trimmed();
    if (!eTag.isEmpty() && (ifNoneMatch == eTag || ifNoneMatch == "*")) {
        // Returning here saves reading the file, and the headers set above still go along with the
        // 304.
        response.status = 304;
        return response;
    }
    // The row can exist while its bytes cannot be read. The answer is then a fresh error response,
    // without the object's headers.
    const auto bytes = m_files.read(row.id);
    if (!bytes)
        return StorageError::objectNotFound().toResponse();
    response.body = *bytes;
    return response;
}

QCoro::Task<HttpResponse> StorageService::sign(const HttpRequest &request, const StorageRoute &route)
{
    const Caller caller = requireCaller(request);
    const qint64 expiresIn = expiresInOf(jsonBodyOf(request));
    DbIdentity identity = caller.identity();
    // Called only for its check, which throws if the caller cannot read the object. The link is
    // later served under the platform identity, so this is the point where the caller's own access
    // counts.
    co_await findObject(std::move(identity), route, false);
    const QByteArray token = signDownloadToken(route.bucket, route.key, expiresIn, m_context.config.jwtSecret);
    co_return HttpResponse::json(
        200, QJsonDocument(
                 QJsonObject{{"signedURL", signedUrlPath(LinkPurpose::Download, route.bucket, route.key, token)}}));
}

QCoro::Task<HttpResponse> StorageService::signMany(const HttpRequest &request, const StorageRoute &route)
{
    const Caller caller = requireCaller(request);
    const QJsonObject body = jsonBodyOf(request);
    const qint64 expiresIn = expiresInOf(body);
    const QStringList paths = stringArrayOf(body, QStringLiteral("paths"));
    // One query finds which of the names the caller can see, instead of one lookup per path.
    PgStatement statement = selectVisibleNames(route.bucket, paths);
    const PgResult visible = co_await runOne(caller, std::move(statement), true);
    checked(visible);
    QSet<QString> found;
    for (int row = 0; row < visible.rowCount(); ++row)
        found.insert(QString::fromUtf8(visible.value(row, 0)));

    // The answer has one item per requested path, in the same order and with repeats kept. A path
    // that was not found carries its error in its own item, and the whole still answers 200.
    QJsonArray answer;
    for (const QString &path : paths) {
        QJsonObject item{{"path", path}, {"signedURL", QJsonValue::Null}, {"error", QJsonValue::Null}};
        if (found.contains(path)) {
            const QByteArray token = signDownloadToken(route.bucket, path, expiresIn, m_context.config.jwtSecret);
            item.insert(QStringLiteral("signedURL"), signedUrlPath(LinkPurpose::Download, route.bucket, path, token));
        } else {
            item.insert(QStringLiteral("error"),
                        QStringLiteral("Either the object does not exist or you do not have access to it"));
        }
        answer.append(item);
    }
    co_return HttpResponse::json(200, QJsonDocument(answer));
}

QCoro::Task<HttpResponse> StorageService::list(const HttpRequest &request, const StorageRoute &route)
{
    const Caller caller = requireCaller(request);
    const ListQuery query = listQueryFrom(route.bucket, jsonBodyOf(request));
    PgStatement statement = listObjects(query);
    const PgResult listing = co_await runOne(caller, std::move(statement), true);
    checked(listing);
    // The database builds the listing as one JSON value, which is sent on as the body without
    // being parsed.
    co_return HttpResponse::json(200, listing.value(0, 0));
}

void installStorage(HttpServer &server, GatewayContext &context)
{
    // The route's handler shares ownership of the service, which keeps it alive after this
    // function returns, while handle() runs on its members.
    auto service = std::make_shared<StorageService>(context);
    server.route(kStoragePrefix.toString(),
                 [service](HttpRequest request) { return service->handle(std::move(request)); });
}

} // namespace korvan::gateway::storage
