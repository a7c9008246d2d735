/*
 * Turns a method and a still-encoded path into a StorageRoute or the error to answer with. The
 * path is first cut into sub-path, bucket and key at its raw slashes, and shapeFor picks the
 * operation from the method, the sub-path and whether a key follows. Only then are bucket and key
 * decoded and validated. Decoding before the cut would let an escaped slash move the border
 * between bucket and key.
 */
#include "storage/storage_route.h"

#include <QStringDecoder>

namespace korvan::gateway::storage {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A backslash is a path separator on some systems, and PostgreSQL text cannot hold a NUL.
bool hasForbiddenCharacter(const QString &text)
{
    return text.contains(u'\\') || text.contains(QChar(0));
}

// Optional marks the shapes where the presence of a key already chose between the one-object and
// the many-objects operation.
enum class KeyNeed { None, Optional, Required };

struct RouteShape
{
    StorageOperation operation;
    KeyNeed key;
};

// The operation for a method on one of the object sub-paths ("" for /object/<bucket>/...); the bucket and key
// follow the sub-path in every case.
std::optional<RouteShape> shapeFor(QByteArrayView method, QByteArrayView area, bool hasKey)
{
    const bool read = method == "GET" || method == "HEAD";
    if (area.isEmpty()) {
        if (method == "POST")
            return RouteShape{StorageOperation::Upload, KeyNeed::Required};
        if (method == "PUT")
            return RouteShape{StorageOperation::Update, KeyNeed::Required};
        if (read)
            return RouteShape{StorageOperation::Download, KeyNeed::Required};
        if (method == "DELETE")
            return RouteShape{hasKey ? StorageOperation::Delete : StorageOperation::DeleteMany, KeyNeed::Optional};
        return std::nullopt;
    }
    if (area == "authenticated" && read)
        return RouteShape{StorageOperation::Download, KeyNeed::Required};
    if (area == "public" && read)
        return RouteShape{StorageOperation::DownloadPublic, KeyNeed::Required};
    if (area == "sign" && read)
        return RouteShape{StorageOperation::DownloadSigned, KeyNeed::Required};
    if (area == "sign" && method == "POST")
        return RouteShape{hasKey ? StorageOperation::Sign : StorageOperation::SignMany, KeyNeed::Optional};
    if ((area == "info" || area == "info/authenticated") && read)
        return RouteShape{StorageOperation::Info, KeyNeed::Required};
    if (area == "info/public" && read)
        return RouteShape{StorageOperation::InfoPublic, KeyNeed::Required};
    if (area == "upload/sign" && method == "POST")
        return RouteShape{StorageOperation::SignUpload, KeyNeed::Required};
    if (area == "upload/sign" && method == "PUT")
        return RouteShape{StorageOperation::UploadSigned, KeyNeed::Required};
    if (area == "list" && method == "POST")
        return RouteShape{StorageOperation::List, KeyNeed::None};
    return std::nullopt;
}

// The sub-path that selects the operation, when the path starts with one.
QByteArrayView areaOf(QByteArrayView rest)
{
    // The first match wins, so the longer "info/..." entries must stand before "info/". The
    // closing slash keeps a bucket named "information" from matching "info"; it is chopped from
    // the result, and parseStorageRoute skips it again.
    for (QByteArrayView area : {QByteArrayView("info/authenticated/"), QByteArrayView("info/public/"),
                                QByteArrayView("info/"), QByteArrayView("authenticated/"), QByteArrayView("public/"),
                                QByteArrayView("sign/"), QByteArrayView("upload/sign/"), QByteArrayView("list/")}) {
        if (rest.startsWith(area))
            return area.chopped(1);
    }
    return {};
}

} // namespace

std::optional<QString> decodePathComponent(QByteArrayView encoded)
{
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            bytes.append(encoded[i]);
            continue;
        }
        // A cut-off escape such as "%4" at the end, or one with a non-hex digit, refuses the whole
        // text.
        if (i + 2 >= encoded.size() || hexValue(encoded[i + 1]) < 0 || hexValue(encoded[i + 2]) < 0)
            return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, the slash.
        bytes.append(char(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2])));
        i += 2;
    }
    // UTF-8 is decoded only after all escapes are bytes, because one character can span several:
    // "%C3%A9" is a single é. Stateless makes a sequence cut off at the end an error instead of
    // input to be continued.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<StorageError> validateObjectKey(const QString &key)
{
    // The limit counts UTF-8 bytes, not characters: 600 times é is 1200 bytes and is refused.
    if (key.isEmpty() || key.toUtf8().size() > kMaxObjectKeyBytes || hasForbiddenCharacter(key))
        return StorageError::invalidKey(key);
    // An empty segment means a leading, trailing or doubled slash. Keys arrive here decoded, so
    // "a%2F..%2Fb" is caught as "a/../b".
    for (QStringView segment : QStringView(key).split(u'/')) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return StorageError::invalidKey(key);
    }
    return std::nullopt;
}

std::optional<StorageError> validateBucketName(const QString &bucket)
{
    // A slash can still turn up here, from "%2F" in the bucket part. Unlike the key limit, this
    // one counts UTF-16 units.
    if (bucket.isEmpty() || bucket.size() > 100 || bucket.contains(u'/') || hasForbiddenCharacter(bucket) ||
        bucket == u"." || bucket == u"..")
        return StorageError::invalidBucketName(bucket);
    return std::nullopt;
}

std::variant<StorageRoute, StorageError> parseStorageRoute(const QByteArray &method, const QByteArray &rawPath)
{
    const auto notFound = [&] { return StorageError::routeNotFound(method, rawPath); };
    constexpr QByteArrayView objectPrefix = "/object/";
    if (!rawPath.startsWith(objectPrefix))
        return notFound();
    const QByteArrayView rest = QByteArrayView(rawPath).sliced(objectPrefix.size());
    // Move and copy carry no bucket or key in the path, so both stay empty in the route.
    if (method == "POST" && (rest == "move" || rest == "copy"))
        return StorageRoute{rest == "move" ? StorageOperation::Move : StorageOperation::Copy, {}, {}};

    const QByteArrayView area = areaOf(rest);
    // For "info/public/b/x/y.png" the area is "info/public" and the target "b/x/y.png", which
    // splits at its first slash into bucket "b" and key "x/y.png".
    const QByteArrayView target = area.isEmpty() ? rest : rest.sliced(area.size() + 1);
    const qsizetype slash = target.indexOf('/');
    const bool hasKey = slash >= 0;
    const auto shape = shapeFor(method, area, hasKey);
    if (!shape || (shape->key == KeyNeed::Required && !hasKey) || (shape->key == KeyNeed::None && hasKey))
        return notFound();

    const auto bucket = decodePathComponent(hasKey ? target.first(slash) : target);
    if (!bucket)
        return StorageError::invalidBucketName(QString::fromUtf8(hasKey ? target.first(slash) : target));
    if (auto error = validateBucketName(*bucket))
        return *error;
    StorageRoute route{shape->operation, *bucket, {}};
    if (hasKey) {
        // A path ending right after the bucket's slash has a key, an empty one, and
        // validateObjectKey refuses it. DELETE on "/object/b/" is therefore an invalid key and not
        // a DeleteMany.
        const QByteArrayView rawKey = target.sliced(slash + 1);
        const auto key = decodePathComponent(rawKey);
        if (!key)
            return StorageError::invalidKey(QString::fromUtf8(rawKey));
        if (auto error = validateObjectKey(*key))
            return *error;
        route.key = *key;
    }
    return route;
}

} // namespace korvan::gateway::storage
