#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace korvan::gateway::functions {

// Where the files of one kind of parent record go: its member name (the link's and the object path's type
// segment), its key column in `attachments`, its bucket and the table its records live in.
struct ParentKind
{
    QString name;
    QString keyColumn;
    QString bucket;
    QString table;
};

// The parent kind named exactly `name`, or nothing.
[[nodiscard]] std::optional<ParentKind> parentKindNamed(const QString &name);
// The kind a link's type segment stands for: an unknown name means a ticket.
[[nodiscard]] ParentKind parentKindOfLink(const QString &typeSegment);

// A record id fit to be one segment of an object key: not empty, not "." or "..", no "/", "\" or control
// character, at most 128 characters.
[[nodiscard]] bool isSafeSegment(const QString &segment);

// The picked file name reduced to ASCII letters, digits, "_", whitespace, "." and "-", spaces made "_".
[[nodiscard]] QString sanitizedFileName(const QString &fileName);
// The object key of an upload: <company>/<kind>/<parent>/<milliseconds>_<sanitized name>.
[[nodiscard]] QString uploadObjectKey(const QString &companyId, const ParentKind &kind, const QString &parentId,
                                      qint64 milliseconds, const QString &fileName);
// The stored content type for a file extension (letter case and dots ignored).
[[nodiscard]] QByteArray contentTypeForExtension(const QString &extension);

// What an upload link lets its holder do: add files to one record of one company, until it expires. The
// issuing member is the owner of the objects written through it.
struct UploadGrant
{
    QString companyId;
    QString parentType;
    QString parentId;
    QString issuedBy;
    QDateTime expiresAt;
};

// How long a link lasts: enough to photograph a pile of papers, short enough that a forgotten QR code on a
// screen or a photo of it is soon worth nothing.
inline constexpr qint64 kUploadLinkSeconds = 3600;

// Upload links are signed with a key of their own, derived from the project secret: a link is never a
// session token and a session token is never a link.
[[nodiscard]] QByteArray uploadLinkKey(const QByteArray &jwtSecret);
[[nodiscard]] QByteArray signUploadGrant(const UploadGrant &grant, const QByteArray &jwtSecret);
// The grant of a token that is genuine and unexpired, with every segment still safe; otherwise nothing.
[[nodiscard]] std::optional<UploadGrant> verifyUploadGrant(QByteArrayView token, const QByteArray &jwtSecret,
                                                           const QDateTime &now = QDateTime::currentDateTimeUtc());

// The path and query of the phone page for a grant: /upload/<type>/<id>?companyId=…&token=…
[[nodiscard]] QString uploadPagePath(const UploadGrant &grant, const QByteArray &token);

} // namespace korvan::gateway::functions
