#include "phone/whatsapp_number.h"

namespace korvan::phone {

namespace {

const QString kItaly = QStringLiteral("39");
const QString kInternationalPrefix = QStringLiteral("00");

bool italianMobile(const QString &digits)
{
    return digits.startsWith(u'3') && (digits.size() == 9 || digits.size() == 10);
}

bool italianLandline(const QString &digits)
{
    return digits.startsWith(u'0');
}

} // namespace

QString whatsAppNumber(const QString &typed)
{
    QString digits;
    bool international = false;
    for (const QChar c : typed) {
        // Only the ASCII digits: a link or a chat id holds nothing else.
        if (c >= u'0' && c <= u'9')
            digits.append(c);
        else if (c == u'+' && digits.isEmpty())
            international = true;
    }
    if (!international) {
        if (digits.startsWith(kInternationalPrefix))
            digits.remove(0, kInternationalPrefix.size());
        else if (italianMobile(digits) || italianLandline(digits))
            digits.prepend(kItaly);
    }
    return digits.size() >= 8 && digits.size() <= 15 ? digits : QString();
}

} // namespace korvan::phone
