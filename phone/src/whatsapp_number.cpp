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

// The blanks and signs people put between the groups of a number, which say nothing about its digits.
bool separator(QChar c)
{
    return c.isSpace() || c == u'-' || c == u'.' || c == u'/' || c == u'(' || c == u')';
}

} // namespace

QString whatsAppNumber(const QString &typed)
{
    QString digits;
    bool international = false;
    for (const QChar c : typed) {
        // Only the ASCII digits: a link or a chat id holds nothing else, and a digit of another script is no
        // part of a number someone dials here.
        if (c >= u'0' && c <= u'9')
            digits.append(c);
        else if (c == u'+')
            international = international || digits.isEmpty();
        else if (!separator(c))
            // A word or a sign beside the number ("int. 2", "ore 9-13") would lend it digits of another number.
            return {};
    }
    if (digits.startsWith(kInternationalPrefix)) {
        digits.remove(0, kInternationalPrefix.size());
        international = true;
    }
    if (!international && (italianMobile(digits) || italianLandline(digits)))
        digits.prepend(kItaly);
    return digits.size() >= 8 && digits.size() <= 15 ? digits : QString();
}

} // namespace korvan::phone
