/*
 * Turns a grant to add files to one record into a signed token and a phone page path, and turns
 * such a token back into a grant. signUploadGrant and verifyUploadGrant have to agree on the claim
 * names, the purpose and the key from uploadLinkKey; uploadPagePath then carries the finished
 * token in its query. The table of parent kinds decides which record types a grant may name, and
 * the other helpers shape the object key and content type of an uploaded file. The results depend
 * on the arguments and constant tables alone.
 */
#include "functions/upload_link.h"

#include "common/jwt.h"

#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QUrlQuery>
#include <QUuid>

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <array>

namespace korvan::gateway::functions {

namespace {

const std::array<ParentKind, 6> &parentKinds()
{
    // Order matters: parentKindOfLink falls back to index 1, so the ticket entry has to stay
    // second.
    static const std::array<ParentKind, 6> kinds{{
        {QStringLiteral("operation"), QStringLiteral("operation_id"), QStringLiteral("documents"),
         QStringLiteral("operations")},
        {QStringLiteral("ticket"), QStringLiteral("ticket_id"), QStringLiteral("documents"), QStringLiteral("tickets")},
        {QStringLiteral("customer"), QStringLiteral("customer_id"), QStringLiteral("documents"),
         QStringLiteral("customers")},
        {QStringLiteral("shippingDocument"), QStringLiteral("shipping_document_id"),
         QStringLiteral("company_documents"), QStringLiteral("shipping_documents")},
        {QStringLiteral("note"), QStringLiteral("note_id"), QStringLiteral("documents"), QStringLiteral("notes")},
        {QStringLiteral("customerOrder"), QStringLiteral("customer_order_id"), QStringLiteral("documents"),
         QStringLiteral("customer_orders")},
    }};
    return kinds;
}

// Written into each grant and compared when it comes back, so changing it makes links already
// handed out fail.
constexpr QLatin1StringView kPurpose{"attachment-upload"};

// Compares code units instead of asking Qt what a letter is, so accented letters and both halves
// of a surrogate pair are dropped.
bool keptInFileName(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'.' ||
           u == u'-' || u == u' ';
}

} // namespace

std::optional<ParentKind> parentKindNamed(const QString &name)
{
    for (const ParentKind &kind : parentKinds()) {
        // Case counts: "ticket" is found, "Ticket" is not.
        if (kind.name == name)
            return kind;
    }
    return std::nullopt;
}

ParentKind parentKindOfLink(const QString &typeSegment)
{
    return parentKindNamed(typeSegment).value_or(parentKinds()[1]);
}

bool isSafeSegment(const QString &segment)
{
    // The size counts UTF-16 code units, so a character outside the basic plane uses two of the
    // 128.
    if (segment.isEmpty() || segment.size() > 128 || segment == u"." || segment == u"..")
        return false;
    return std::none_of(segment.cbegin(), segment.cend(),
                        [](QChar c) { return c == u'/' || c == u'\\' || c.category() == QChar::Other_Control; });
}

QString sanitizedFileName(const QString &fileName)
{
    // Whitespace other than the space would be kept by the desktop's rule; in a key it only hides characters, so
    // the phone's uploads leave it out with everything else that is not a plain letter, digit or mark.
    QString kept;
    // Characters are dropped or replaced one for one, so the result never outgrows the input.
    kept.reserve(fileName.size());
    for (const QChar c : fileName) {
        // "Fattura n°1 (a).pdf" becomes "Fattura_n1_a.pdf"; a name with no kept character comes
        // back empty.
        if (keptInFileName(c))
            kept.append(c == u' ' ? u'_' : c);
    }
    return kept;
}

QString uploadObjectKey(const QString &companyId, const ParentKind &kind, const QString &parentId, qint64 milliseconds,
                        const QString &fileName)
{
    // The ids go in unchanged, so they must already be fit as segments. The time keeps apart files
    // of the same name, and leaves a usable last segment even when the sanitized name is empty:
    // "c1/ticket/42/1700000000000_my_scan.pdf" for "my scan.pdf".
    return companyId + u'/' + kind.name + u'/' + parentId + u'/' + QString::number(milliseconds) + u'_' +
           sanitizedFileName(fileName);
}

QByteArray contentTypeForExtension(const QString &extension)
{
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("pdf"), "application/pdf"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("webp"), "image/webp"},
        {QStringLiteral("heic"), "image/heic"},
        {QStringLiteral("heif"), "image/heif"},
        {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("txt"), "text/plain"},
        {QStringLiteral("csv"), "text/csv"},
        {QStringLiteral("doc"), "application/msword"},
        {QStringLiteral("docx"), "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {QStringLiteral("xls"), "application/vnd.ms-excel"},
        {QStringLiteral("xlsx"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    };
    QString key = extension.toLower();
    // Removes every dot, not just a leading one: ".PDF" is looked up as "pdf", while "tar.gz"
    // becomes "targz" and gets the generic type.
    key.remove(u'.');
    return types.value(key, QByteArrayLiteral("application/octet-stream"));
}

QByteArray uploadLinkKey(const QByteArray &jwtSecret)
{
    // An HMAC with the secret as key and a fixed label as message: the same secret gives the same
    // key in any process, so nothing needs storing. Another label would void the links in use.
    return QMessageAuthenticationCode::hash(QByteArrayLiteral("korvan upload link"), jwtSecret,
                                            QCryptographicHash::Sha256);
}

QByteArray signUploadGrant(const UploadGrant &grant, const QByteArray &jwtSecret)
{
    // The expiry is cut to whole seconds, so a grant read back can end up to 999 ms earlier than
    // the one signed.
    const QJsonObject claims{{"purpose", QString(kPurpose)},    {"company_id", grant.companyId},
                             {"parent_type", grant.parentType}, {"parent_id", grant.parentId},
                             {"sub", grant.issuedBy},           {"exp", double(grant.expiresAt.toSecsSinceEpoch())}};
    return signJwt(claims, uploadLinkKey(jwtSecret));
}

std::optional<UploadGrant> verifyUploadGrant(QByteArrayView token, const QByteArray &jwtSecret, const QDateTime &now)
{
    const auto verified = verifyJwt(token, uploadLinkKey(jwtSecret), now);
    const auto *claims = std::get_if<QJsonObject>(&verified);
    // The pointer is null when the result holds something other than claims. The purpose is
    // compared even after the signature has passed.
    if (!claims || claims->value(QStringLiteral("purpose")).toString() != kPurpose)
        return std::nullopt;
    // A claim that is missing or not a string reads as an empty string, which the checks below
    // refuse for the company, type and parent id.
    UploadGrant grant{
        claims->value(QStringLiteral("company_id")).toString(), claims->value(QStringLiteral("parent_type")).toString(),
        claims->value(QStringLiteral("parent_id")).toString(), claims->value(QStringLiteral("sub")).toString(),
        QDateTime::fromSecsSinceEpoch(qint64(claims->value(QStringLiteral("exp")).toDouble()), Qt::UTC)};
    // The company has to be a UUID, but the parent id only has to fit in one path segment.
    if (QUuid::fromString(grant.companyId).isNull() || !parentKindNamed(grant.parentType) ||
        !isSafeSegment(grant.parentId))
        return std::nullopt;
    return grant;
}

QString uploadPagePath(const UploadGrant &grant, const QByteArray &token)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("companyId"), grant.companyId);
    query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(token));
    // The type goes in unescaped because the known kinds are plain ASCII letters. The id is
    // encoded so that it stays one segment: "a?b" becomes "a%3Fb" and cannot start the query
    // early.
    return QStringLiteral("/upload/") + grant.parentType + u'/' +
           QString::fromUtf8(QUrl::toPercentEncoding(grant.parentId)) + u'?' + query.toString(QUrl::FullyEncoded);
}

} // namespace korvan::gateway::functions
