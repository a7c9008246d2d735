/*
 * Turns an upload request into one UploadBody, whether it came as a multipart form or as a raw
 * body described by headers. The content type picks the reader, and both readers end in finish,
 * which supplies the default type and refuses control characters. Errors are returned as a
 * StorageError in the variant, not thrown. The two type checks at the end compare types without
 * their parameters and in lower case.
 */
#include "storage/upload_body.h"

#include "storage/multipart.h"

#include <QJsonDocument>

namespace korvan::gateway::storage {

namespace {

constexpr QByteArrayView kDefaultMimeType = "application/octet-stream";

bool hasControlCharacter(QByteArrayView value)
{
    for (char c : value) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there
        // and pass for a control character. Tab, CR and LF are all refused.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

// The multipart field carries seconds, stored the way the hosted service stores them.
QByteArray cacheControlFromSeconds(const QByteArray &field)
{
    const QByteArray value = field.trimmed();
    if (value.isEmpty())
        return "no-cache";
    // Only whether the text parses as a number matters, the number itself is dropped: "3600"
    // becomes "max-age=3600", while "public, max-age=60" or a number too large for 64 bits is kept
    // as written.
    bool numeric = false;
    value.toULongLong(&numeric);
    return numeric ? "max-age=" + value : value;
}

std::variant<QJsonObject, StorageError> metadataObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Valid JSON is not enough: an array such as [1] parses but is refused.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return StorageError::invalidRequest(QStringLiteral("metadata must be a JSON object"));
    return document.object();
}

std::variant<UploadBody, StorageError> finish(UploadBody body)
{
    if (body.mimeType.isEmpty())
        body.mimeType = kDefaultMimeType.toByteArray();
    if (hasControlCharacter(body.mimeType))
        return StorageError::invalidMimeType(QString::fromUtf8(body.mimeType));
    if (hasControlCharacter(body.cacheControl))
        return StorageError::invalidRequest(QStringLiteral("cacheControl holds a control character"));
    return body;
}

std::variant<UploadBody, StorageError> fromMultipart(const HttpRequest &request, const QByteArray &boundary)
{
    auto parsed = parseMultipart(request.body, boundary);
    if (const auto *error = std::get_if<MultipartError>(&parsed))
        return StorageError::invalidRequest(error->message);
    UploadBody body;
    bool haveFile = false;
    QByteArray cacheControl;
    for (MultipartPart &part : std::get<std::vector<MultipartPart>>(parsed)) {
        // The first part with a file name is the object. A later one is not stored as a file, but
        // is still tested by its field name below.
        if (part.fileName && !haveFile) {
            haveFile = true;
            body.bytes = std::move(part.body);
            // The type is taken from the part only if no contentType field came before it; one
            // that comes later overwrites it, so the field wins in either order.
            if (body.mimeType.isEmpty())
                body.mimeType = part.contentType.trimmed();
        } else if (part.name == u"cacheControl") {
            cacheControl = part.body;
        } else if (part.name == u"contentType" && !part.body.trimmed().isEmpty()) {
            body.mimeType = part.body.trimmed();
        } else if (part.name == u"metadata") {
            auto metadata = metadataObject(part.body);
            if (const auto *error = std::get_if<StorageError>(&metadata))
                return *error;
            body.userMetadata = std::get<QJsonObject>(metadata);
        }
    }
    // This can be decided only after the loop, as the file may be the last part. A file of zero
    // bytes still counts as one.
    if (!haveFile)
        return StorageError::invalidRequest(QStringLiteral("No file part in the multipart body"));
    body.cacheControl = cacheControlFromSeconds(cacheControl);
    return finish(std::move(body));
}

std::variant<UploadBody, StorageError> fromRawBody(const HttpRequest &request)
{
    UploadBody body;
    body.bytes = request.body;
    body.mimeType = request.header("content-type").trimmed();
    // The header is already a full cache directive and is kept as it stands, without the
    // conversion from seconds that the form field gets.
    body.cacheControl = request.header("cache-control").trimmed();
    if (body.cacheControl.isEmpty())
        body.cacheControl = "no-cache";
    const QByteArray encodedMetadata = request.header("x-metadata").trimmed();
    if (!encodedMetadata.isEmpty()) {
        // Strict decoding lets plain JSON through as well: "{" is no base64 character, so decoding
        // fails and the header text itself is parsed. Lenient decoding would skip such characters
        // and yield garbage.
        const auto decoded = QByteArray::fromBase64Encoding(encodedMetadata, QByteArray::AbortOnBase64DecodingErrors);
        auto metadata = metadataObject(decoded ? *decoded : encodedMetadata);
        if (const auto *error = std::get_if<StorageError>(&metadata))
            return *error;
        body.userMetadata = std::get<QJsonObject>(metadata);
    }
    return finish(std::move(body));
}

// "image/png; q=1" gives "image/png". The result is a view into the argument, whose bytes have to
// outlive it.
QByteArrayView baseType(QByteArrayView mimeType)
{
    const qsizetype semicolon = mimeType.indexOf(';');
    return (semicolon < 0 ? mimeType : mimeType.first(semicolon)).trimmed();
}

} // namespace

std::variant<UploadBody, StorageError> readUploadBody(const HttpRequest &request)
{
    const QByteArray contentType = request.header("content-type");
    if (baseType(contentType).compare("multipart/form-data", Qt::CaseInsensitive) == 0) {
        const auto boundary = multipartBoundary(contentType);
        if (!boundary)
            return StorageError::invalidRequest(QStringLiteral("multipart body without a boundary"));
        return fromMultipart(request, *boundary);
    }
    return fromRawBody(request);
}

bool mimeTypeAllowed(QByteArrayView mimeType, const QStringList &allowed)
{
    if (allowed.isEmpty())
        return true;
    const QString type = QString::fromUtf8(baseType(mimeType)).toLower();
    for (const QString &entry : allowed) {
        const QString wanted = entry.trimmed().toLower();
        if (wanted == type || (wanted.endsWith(u"/*") && type.startsWith(wanted.chopped(1))))
            return true;
    }
    return false;
}

bool isInlineImageType(QByteArrayView mimeType)
{
    // Parameters are cut off first, so "image/svg+xml; charset=utf-8" is still recognised as SVG.
    const QByteArray type = baseType(mimeType).toByteArray().toLower();
    return type.startsWith("image/") && type != "image/svg+xml";
}

} // namespace korvan::gateway::storage
