#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace korvan::gateway::functions {

// One e-mail as the outbox keeps it, on its way to a mail server.
struct MailContent
{
    QString from;
    QString to;
    QString subject;
    QString text; // either part may be empty, not both
    QString html;
};

// An address fit for an SMTP envelope and a header: no line break, no angle bracket, no space, no control
// character, so a caller's text can never start a command or a header of its own.
[[nodiscard]] bool isSafeMailAddress(const QString &address);

// A header value in plain ASCII as it is; anything else as RFC 2047 encoded words (UTF-8, base64), folded
// so that no line passes 76 characters and no character is split between two words.
[[nodiscard]] QByteArray encodedHeaderValue(const QString &value);

// The message as it goes after DATA: headers, then the text and/or HTML part in base64, CRLF line ends.
// Empty when an address or the subject could inject a line of its own.
[[nodiscard]] QByteArray composeMail(const MailContent &mail, const QDateTime &date, const QByteArray &boundary);

// The DATA payload made transparent: a line that starts with a dot gets a second one, bare LFs become
// CRLF, and the terminating "." line follows.
[[nodiscard]] QByteArray dotStuffed(const QByteArray &message);

} // namespace korvan::gateway::functions
