/*
 * Builds the bytes of a mail for an SMTP conversation out of Qt strings. composeMail checks the
 * addresses and the subject, writes the headers and appends one or two base64 parts; dotStuffed
 * then prepares the result for DATA. The functions keep no state, and an empty result from
 * composeMail is its only sign of refusal, so callers must test for it.
 */
#include "functions/smtp_message.h"

#include <QList>

namespace korvan::gateway::functions {

namespace {

constexpr qsizetype kWordPayloadBytes = 45; // 60 base64 characters: a word of 72 with its frame

// Control characters fail too, so a value with a tab is encoded, not copied into the header.
bool isAscii(const QString &value)
{
    for (const QChar c : value) {
        if (c.unicode() > 0x7e || c.unicode() < 0x20)
            return false;
    }
    return true;
}

// A NUL counts as a break here as well.
bool hasLineBreak(const QString &value)
{
    return value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(0));
}

// Cuts at 76 characters, the MIME limit: 57 bytes fill one line, while 60 bytes give 80
// characters, so a line of 76 and one of 4. Empty data gives no line.
QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        lines += encoded.mid(at, 76) + "\r\n";
    return lines;
}

// Starts with header lines, so the text before it must end in CRLF without a blank line; the blank
// line here closes the headers.
QByteArray part(const QByteArray &type, const QString &content)
{
    return "Content-Type: " + type + "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           base64Lines(content.toUtf8());
}

} // namespace

bool isSafeMailAddress(const QString &address)
{
    // The length is counted in UTF-16 units, not in the bytes sent.
    if (address.isEmpty() || address.size() > 254 || !address.contains(u'@'))
        return false;
    for (const QChar c : address) {
        // Commas and semicolons are refused because they separate addresses in a list.
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == u'<' || c == u'>' || c == u',' || c == u';')
            return false;
    }
    return true;
}

QByteArray encodedHeaderValue(const QString &value)
{
    if (isAscii(value))
        return value.toLatin1();
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype at = 0; at < value.size();) {
        // Whole code points only: a surrogate pair moves as one.
        const qsizetype width = value.at(at).isHighSurrogate() && at + 1 < value.size() ? 2 : 1;
        const QByteArray bytes = value.mid(at, width).toUtf8();
        // Closes the word before it would overflow: 22 letters "è" take 44 bytes, and the next
        // would make 46, so it opens a new word.
        if (chunk.size() + bytes.size() > kWordPayloadBytes) {
            words.append(chunk);
            chunk.clear();
        }
        chunk += bytes;
        at += width;
    }
    words.append(chunk);
    QByteArray encoded;
    // Readers drop the fold between neighbouring encoded words, so the text joins again without an
    // added space.
    for (const QByteArray &word : words)
        encoded += QByteArray(encoded.isEmpty() ? "" : "\r\n ") + "=?UTF-8?B?" + word.toBase64() + "?=";
    return encoded;
}

QByteArray composeMail(const MailContent &mail, const QDateTime &date, const QByteArray &boundary)
{
    if (!isSafeMailAddress(mail.from) || !isSafeMailAddress(mail.to) || hasLineBreak(mail.subject))
        return {};
    QByteArray message = "From: <" + mail.from.toUtf8() + ">\r\nTo: <" + mail.to.toUtf8() +
                         ">\r\nSubject: " + encodedHeaderValue(mail.subject) +
                         "\r\nDate: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\nMIME-Version: 1.0\r\n";
    if (mail.html.isEmpty())
        return message + part("text/plain", mail.text);
    if (mail.text.isEmpty())
        return message + part("text/html", mail.html);
    // Plain text comes first because mail readers prefer the last alternative they can show. The
    // boundary sent by sendThroughSmtp holds a dash, which base64 never contains, so no content
    // line can look like it.
    return message + "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"\r\n\r\n--" + boundary +
           "\r\n" + part("text/plain", mail.text) + "--" + boundary + "\r\n" + part("text/html", mail.html) + "--" +
           boundary + "--\r\n";
}

// For example "a\n.b" becomes "a\r\n..b\r\n.\r\n", and an empty message becomes just the closing
// line.
QByteArray dotStuffed(const QByteArray &message)
{
    QByteArray out;
    out.reserve(message.size() + 16);
    bool lineStart = true;
    for (qsizetype at = 0; at < message.size(); ++at) {
        const char c = message.at(at);
        if (lineStart && c == '.')
            out += '.';
        if (c == '\n' && (at == 0 || message.at(at - 1) != '\r'))
            out += '\r';
        out += c;
        lineStart = c == '\n';
    }
    // The closing dot ends the data only on a line of its own, so an unfinished last line is ended
    // first.
    if (!out.isEmpty() && !out.endsWith("\r\n"))
        out += "\r\n";
    return out + ".\r\n";
}

} // namespace korvan::gateway::functions
