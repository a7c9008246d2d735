/*
 * Turns calls on a bucket into HTTP requests to the backend's storage service and hands the
 * answers back as coroutine tasks. Each requesting method builds its path and body at once, while
 * its reference arguments are still alive, and passes them to send, either directly or through
 * sendJson. A lambda coroutine then takes the pending task and shapes its answer. Answers that are
 * not ok turn into a StorageException in sendStorage, so the shaping lambdas run on only for
 * successful ones.
 */
#include "supabase/storage.h"

#include "json_util.h"
#include "supabase/client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

#include <utility>

namespace supabase {

namespace {

// Splitting and joining again drops leading, trailing and doubled slashes: "/a//b/" becomes "a/b",
// and a path of slashes alone becomes empty.
QString cleanPath(const QString &path)
{
    QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return segments.join(QLatin1Char('/'));
}

// The uploaded bytes are not searched for the boundary; 64 random bits make a chance match
// negligible.
QByteArray randomBoundary()
{
    return "----korvan" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// The parameters are taken by value because the coroutine outlives the call: its frame must own
// the request across the co_await.
QCoro::Task<HttpResponse> sendStorage(QPointer<Client> client, HttpRequest request)
{
    if (!client)
        throw Exception(QStringLiteral("The backend client no longer exists"));
    const HttpResponse response = co_await client->transport().send(std::move(request));
    // Thrown inside the coroutine, so it reaches whoever awaits the task, not the code that
    // started it.
    if (!response.ok())
        throw storage::errorFromResponse(response);
    co_return response;
}

} // namespace

namespace storage {

// Builds the whole form in memory: cacheControl first, then contentType if one was given, and last
// the file itself, a part with an empty field name.
Multipart uploadBody(const QString &path, const QByteArray &data, const FileOptions &options,
                     const QByteArray &boundary)
{
    const QByteArray dash = "--" + boundary + "\r\n";
    auto field = [&](const QByteArray &name, const QByteArray &value) {
        return dash + "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    // Only the last segment names the file: "a/b/c.png" gives "c.png".
    QString fileName = cleanPath(path).section(QLatin1Char('/'), -1);
    // A double quote would end the quoted filename in the part's header early.
    fileName.replace(QLatin1Char('"'), QLatin1Char('_'));
    // The file part needs a type in either case, so an unset one falls back here; the contentType
    // field below goes out only when the caller chose a type.
    const QByteArray type =
        options.contentType.isEmpty() ? QByteArrayLiteral("application/octet-stream") : options.contentType.toUtf8();
    Multipart multipart;
    multipart.boundary = boundary;
    multipart.body = field("cacheControl", options.cacheControl.toUtf8());
    if (!options.contentType.isEmpty())
        multipart.body += field("contentType", type);
    // The data goes in as raw bytes. The two dashes after the last boundary end the form; without
    // them the body would be incomplete.
    multipart.body += dash + "Content-Disposition: form-data; name=\"\"; filename=\"" + fileName.toUtf8() + "\"\r\n" +
                      "Content-Type: " + type + "\r\n\r\n" + data + "\r\n--" + boundary + "--\r\n";
    return multipart;
}

// Encodes each segment by itself, so the slashes between them stay separators while special
// characters inside are escaped: "a b/c?d" becomes "a%20b/c%3Fd". Empty segments vanish as in
// cleanPath.
QByteArray encodePath(const QString &path)
{
    QByteArrayList segments;
    for (const QString &segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments.append(QUrl::toPercentEncoding(segment));
    return segments.join('/');
}

// Accepts bodies that are not JSON as well: they parse to an empty object, and the fallbacks below
// fill the gaps. A 502 with a plain text body takes that text as its message and "502" as its
// code; with an empty body the message is "HTTP 502".
StorageException errorFromResponse(const HttpResponse &response)
{
    const QJsonObject body = QJsonDocument::fromJson(response.body).object();
    QString message = detail::scalarText(body.value(QLatin1String("message")));
    QString error = detail::scalarText(body.value(QLatin1String("error")));
    QString statusCode = detail::scalarText(body.value(QLatin1String("statusCode")));
    if (message.isEmpty())
        message = error.isEmpty() ? QString::fromUtf8(response.body).trimmed() : error;
    if (message.isEmpty())
        message = QStringLiteral("HTTP %1").arg(response.status);
    if (statusCode.isEmpty())
        statusCode = QString::number(response.status);
    return StorageException(message, statusCode, error, response.status);
}

} // namespace storage

StorageBucket::StorageBucket(QPointer<Client> client, QString bucket)
    : m_client(std::move(client)), m_bucket(std::move(bucket))
{
}

// Expects a path that is already percent-encoded. This is a plain function, not a coroutine, so a
// client that is gone throws straight from the call, before there is a task to await.
QCoro::Task<HttpResponse> StorageBucket::send(QByteArray method, QString path, QByteArray body,
                                              HeaderList extraHeaders) const
{
    if (!m_client)
        throw Exception(QStringLiteral("The backend client no longer exists"));
    HttpRequest request;
    request.method = std::move(method);
    // Joined in encoded form and parsed as such, so a "%20" in the path stays as it is and is not
    // escaped a second time.
    request.url = QUrl::fromEncoded(m_client->serviceUrl(QStringLiteral("storage")).toEncoded() + path.toUtf8());
    request.headers = m_client->commonHeaders() + extraHeaders;
    request.body = std::move(body);
    return sendStorage(m_client, std::move(request));
}

// A successful answer from which no JSON can be read becomes a null value, which callers then turn
// into an empty array or object instead of failing.
QCoro::Task<QJsonValue> StorageBucket::sendJson(QByteArray method, QString path, QJsonObject body) const
{
    QCoro::Task<HttpResponse> sent =
        send(std::move(method), std::move(path), QJsonDocument(body).toJson(QJsonDocument::Compact),
             {{"Content-Type", "application/json"}});
    // The lambda captures nothing on purpose. It is a temporary that is gone when this statement
    // ends, and captures would go with it, whereas parameters are moved into the coroutine's frame
    // and last until it finishes.
    return [](QCoro::Task<HttpResponse> task) -> QCoro::Task<QJsonValue> {
        const HttpResponse response = co_await task;
        co_return detail::parseJson(response.body).value_or(QJsonValue());
    }(std::move(sent));
}

QCoro::Task<UploadResult> StorageBucket::upload(const QString &path, const QByteArray &data,
                                                const FileOptions &options) const
{
    // The cleaned path serves three ends: the file name, the request URL and the path reported
    // back in the result.
    const QString clean = cleanPath(path);
    const storage::Multipart multipart = storage::uploadBody(clean, data, options, randomBoundary());
    // Both values go into one arg call, which does not scan inserted text again, so a bucket name
    // holding "%2" could not be taken for a placeholder.
    QCoro::Task<HttpResponse> sent = send(
        "POST", QStringLiteral("/object/%1/%2").arg(m_bucket, QString::fromUtf8(storage::encodePath(clean))),
        multipart.body, {{"Content-Type", multipart.contentType()}, {"x-upsert", options.upsert ? "true" : "false"}});
    return [](QCoro::Task<HttpResponse> task, QString storedPath) -> QCoro::Task<UploadResult> {
        const HttpResponse response = co_await task;
        // A field missing from the answer leaves an empty string in the result; the upload still
        // counts as done.
        const QJsonObject json = QJsonDocument::fromJson(response.body).object();
        co_return UploadResult{storedPath, json.value(QLatin1String("Key")).toString(),
                               json.value(QLatin1String("Id")).toString()};
    }(std::move(sent), clean);
}

QCoro::Task<QByteArray> StorageBucket::download(const QString &path) const
{
    QCoro::Task<HttpResponse> sent = send(
        "GET", QStringLiteral("/object/%1/%2").arg(m_bucket, QString::fromUtf8(storage::encodePath(path))), {}, {});
    return [](QCoro::Task<HttpResponse> task) -> QCoro::Task<QByteArray> {
        co_return (co_await task).body;
    }(std::move(sent));
}

// The paths travel in a JSON body, so they are cleaned but not percent-encoded. An empty list
// still sends a request, and an answer that is not an array gives an empty one.
QCoro::Task<QJsonArray> StorageBucket::remove(const QStringList &paths) const
{
    QJsonArray prefixes;
    for (const QString &path : paths)
        prefixes.append(cleanPath(path));
    QCoro::Task<QJsonValue> sent =
        sendJson("DELETE", QStringLiteral("/object/") + m_bucket, {{QStringLiteral("prefixes"), prefixes}});
    return [](QCoro::Task<QJsonValue> task) -> QCoro::Task<QJsonArray> {
        co_return (co_await task).toArray();
    }(std::move(sent));
}

QCoro::Task<QString> StorageBucket::createSignedUrl(const QString &path, int expiresIn) const
{
    QCoro::Task<QJsonValue> sent = sendJson(
        "POST", QStringLiteral("/object/sign/%1/%2").arg(m_bucket, QString::fromUtf8(storage::encodePath(path))),
        {{QStringLiteral("expiresIn"), expiresIn}});
    // Read now and handed to the coroutine by value, so finishing the URL does not depend on the
    // client still existing when the answer arrives.
    const QString base =
        m_client ? QString::fromUtf8(m_client->serviceUrl(QStringLiteral("storage")).toEncoded()) : QString();
    return [](QCoro::Task<QJsonValue> task, QString storageUrl) -> QCoro::Task<QString> {
        const QJsonValue json = co_await task;
        const QString signedUrl = json.toObject().value(QLatin1String("signedURL")).toString();
        // The request itself succeeded here, hence the HTTP status 200 beside the error code
        // "500".
        if (signedUrl.isEmpty())
            throw StorageException(QStringLiteral("The storage answer holds no signed URL"), QStringLiteral("500"), {},
                                   200);
        co_return storageUrl + signedUrl;
    }(std::move(sent), base);
}

// Sends nothing: it only composes the address, so a result does not show that the object exists.
// With the client gone it returns an empty string where the requesting methods throw.
QString StorageBucket::getPublicUrl(const QString &path) const
{
    if (!m_client)
        return {};
    return QString::fromUtf8(m_client->serviceUrl(QStringLiteral("storage")).toEncoded() + "/object/public/" +
                             QUrl::toPercentEncoding(m_bucket) + '/' + storage::encodePath(path));
}

// The prefix is sent exactly as given, without the cleaning that other paths get.
QCoro::Task<QJsonArray> StorageBucket::list(const QString &prefix, const SearchOptions &options) const
{
    const QJsonObject body{
        {QStringLiteral("prefix"), prefix},
        {QStringLiteral("limit"), options.limit},
        {QStringLiteral("offset"), options.offset},
        {QStringLiteral("sortBy"),
         QJsonObject{{QStringLiteral("column"), options.sortColumn}, {QStringLiteral("order"), options.sortOrder}}},
        {QStringLiteral("search"), options.search},
    };
    QCoro::Task<QJsonValue> sent = sendJson("POST", QStringLiteral("/object/list/") + m_bucket, body);
    return [](QCoro::Task<QJsonValue> task) -> QCoro::Task<QJsonArray> {
        co_return (co_await task).toArray();
    }(std::move(sent));
}

QCoro::Task<> StorageBucket::move(const QString &fromPath, const QString &toPath) const
{
    QCoro::Task<QJsonValue> sent = sendJson("POST", QStringLiteral("/object/move"),
                                            {{QStringLiteral("bucketId"), m_bucket},
                                             {QStringLiteral("sourceKey"), cleanPath(fromPath)},
                                             {QStringLiteral("destinationKey"), cleanPath(toPath)}});
    // The answer's content is dropped, but awaiting it still passes on a failed move as an
    // exception.
    return [](QCoro::Task<QJsonValue> task) -> QCoro::Task<> { co_await task; }(std::move(sent));
}

// The answer's key starts with the bucket, which is cut off so that the result can be used as a
// path in this bucket again: in bucket "docs", "docs/a/b.txt" becomes "a/b.txt". A key without
// that prefix is returned whole.
QCoro::Task<QString> StorageBucket::copy(const QString &fromPath, const QString &toPath) const
{
    QCoro::Task<QJsonValue> sent = sendJson("POST", QStringLiteral("/object/copy"),
                                            {{QStringLiteral("bucketId"), m_bucket},
                                             {QStringLiteral("sourceKey"), cleanPath(fromPath)},
                                             {QStringLiteral("destinationKey"), cleanPath(toPath)}});
    return [](QCoro::Task<QJsonValue> task, QString bucket) -> QCoro::Task<QString> {
        const QString key = (co_await task).toObject().value(QLatin1String("Key")).toString();
        const QString prefix = bucket + QLatin1Char('/');
        co_return key.startsWith(prefix) ? key.mid(prefix.size()) : key;
    }(std::move(sent), m_bucket);
}

StorageClient::StorageClient(QPointer<Client> client) : m_client(std::move(client)) {}

// Makes no request, so an unknown bucket shows only once a method of the result is used.
StorageBucket StorageClient::from(const QString &bucket) const
{
    return StorageBucket(m_client, bucket);
}

} // namespace supabase
