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
    return digits.startsWith(u'0') && digits.size() >= 6 && digits.size() <= 11;
}

bool italianNumber(const QString &digits)
{
    return italianMobile(digits) || italianLandline(digits);
}

// The blanks and signs people put between the groups of a number, which say nothing about its digits.
bool separator(QChar c)
{
    return c.isSpace() || c == u'-' || c == u'.' || c == u'/' || c == u'(' || c == u')';
}

// Italian digits after the country code, the country code and at most 15 digits in all otherwise.
QString internationalNumber(const QString &digits)
{
    if (digits.startsWith(kItaly))
        return italianNumber(digits.mid(kItaly.size())) ? digits : QString();
    return digits.size() >= 8 && digits.size() <= 15 ? digits : QString();
}

// Typed at home: an Italian number, with or without its country code. Whatever else a shop writes without "+" or
// "00" is a note beside a number ("(2)", "int. 2" as digits) or a number cut short, which would lend its digits to
// someone else.
QString domesticNumber(const QString &digits)
{
    if (italianNumber(digits))
        return kItaly + digits;
    if (digits.startsWith(kItaly) && italianNumber(digits.mid(kItaly.size())))
        return digits;
    return {};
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
        else if (c == u'+' && digits.isEmpty())
            international = true;
        else if (!separator(c))
            // A word or a sign beside the number ("int. 2", "ore 9-13", "+ 2") would lend it digits of another
            // number.
            return {};
    }
    if (digits.startsWith(kInternationalPrefix)) {
        digits.remove(0, kInternationalPrefix.size());
        international = true;
    }
    return international ? internationalNumber(digits) : domesticNumber(digits);
}

} // namespace korvan::phone
