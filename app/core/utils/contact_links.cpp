/*
 * Builds the links that open a chat, an e-mail or a call. Each function checks its input,
 * percent-encodes the caller's text and joins it to a fixed scheme; an empty QUrl means the input
 * was refused.
 */
#include "core/utils/contact_links.h"

#include "phone/whatsapp_number.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kChatBase = u"https://wa.me/"_s;

bool holdsLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Used for phone numbers, which are refused on these characters, whereas an e-mail address has
// them encoded.
bool extendsLink(const QString &text)
{
    return holdsLineBreak(text) || text.contains(u'?') || text.contains(u'&') || text.contains(u'#');
}

// Characters in `kept` stay as they are. The encoded bytes are plain ASCII, so fromLatin1 loses
// nothing.
QString encoded(const QString &text, const QByteArray &kept = {})
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, kept));
}

} // namespace

QUrl whatsAppChatUrl(const QString &phone, const QString &message)
{
    const QString number = phone::whatsAppNumber(phone);
    if (number.isEmpty())
        return {};
    QString link = kChatBase + number;
    if (!message.isEmpty())
        link += u"?text="_s + encoded(message);
    return QUrl(link, QUrl::StrictMode);
}

QUrl mailtoUrl(const QString &address, const QString &subject, const QString &body)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || holdsLineBreak(trimmed))
        return {};
    QString link = u"mailto:"_s + encoded(trimmed, "@+");
    // Parts are joined only after encoding, so an "&" inside a subject becomes "%26" and cannot
    // start another field: "A&B" gives "subject=A%26B".
    QStringList query;
    if (!subject.isEmpty())
        query.append(u"subject="_s + encoded(subject));
    if (!body.isEmpty())
        query.append(u"body="_s + encoded(body));
    if (!query.isEmpty())
        link += u"?"_s + query.join(u'&');
    return QUrl(link, QUrl::StrictMode);
}

QUrl telUrl(const QString &number)
{
    const QString trimmed = number.trimmed();
    if (trimmed.isEmpty() || extendsLink(trimmed))
        return {};
    // The "+" of an international prefix is kept; inner spaces become "%20".
    return QUrl(u"tel:"_s + encoded(trimmed, "+"), QUrl::StrictMode);
}

} // namespace korvan
