#include "phone/whatsapp_number.h"

#include "digit_groups.h"

namespace korvan::phone {

namespace {

const QString kItaly = QStringLiteral("39");
const QString kInternationalPrefix = QStringLiteral("00");
const QString kTrunkPrefix = QStringLiteral("0");
constexpr qsizetype kLongestCountryCode = 3;
// An area code or a mobile range. With any country code in front it is still shorter than any number, so the
// digits before a bracket or a slash after it never make a whole number that the digits after it would change.
constexpr qsizetype kLongestPrefix = 4;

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

// Italian digits after the country code, the country code and at most 15 digits in all otherwise.
QString internationalNumber(const QString &digits)
{
    if (digits.startsWith(kItaly))
        return italianNumber(digits.mid(kItaly.size())) ? digits : QString();
    return digits.size() >= 8 && digits.size() <= 15 ? digits : QString();
}

// Typed at home: an Italian number, with or without its country code. A leading 39 is the country code only where
// it stands alone, or where nothing separates the digits; otherwise "393 123 4567 12" would drop the note's digits
// into a mobile of the 312 range. Whatever else a shop writes without "+" or "00" is a note beside a number or a
// number cut short, which would lend its digits to someone else.
QString domesticNumber(const QString &digits, bool countryCodeAlone, bool oneGroup)
{
    if (!countryCodeAlone && italianNumber(digits))
        return kItaly + digits;
    if ((countryCodeAlone || oneGroup) && digits.startsWith(kItaly) && italianNumber(digits.mid(kItaly.size())))
        return digits;
    return {};
}

// Where the number's own parts stand among its groups: a country code typed as a group of its own, the trunk 0 its
// writers bracket after it ("+44 (0) 20 …") and the prefix after those; -1 for a part that is not there.
struct Parts
{
    qsizetype countryCode = -1;
    qsizetype trunk = -1;
    qsizetype prefix = -1;
};

Parts partsOf(const QList<DigitGroup> &groups, bool international)
{
    const QString &first = groups.first().digits;
    if (!international && first != kItaly)
        return Parts{.prefix = 0};
    // The country code runs on into the number: no group of it is known to be the prefix.
    if (international && first.size() > kLongestCountryCode)
        return Parts{};
    if (groups.size() > 1 && groups[1].bracketed && groups[1].digits == kTrunkPrefix)
        return Parts{.countryCode = 0, .trunk = 1, .prefix = 2};
    return Parts{.countryCode = 0, .prefix = 1};
}

// Brackets only around the country code, the trunk 0 or the prefix, a slash only after the prefix: anywhere else
// they set a note apart from the number ("06 1234567 (3)", "347 123456 / 7"), whose digits would make another one.
bool signsOnlyAtTheStart(const QList<DigitGroup> &groups, const Parts &parts)
{
    const bool prefixAlone =
        parts.prefix >= 0 && parts.prefix + 1 < groups.size() && groups[parts.prefix].digits.size() <= kLongestPrefix;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const bool startsTheNumber = i == parts.countryCode || i == parts.trunk || (prefixAlone && i == parts.prefix);
        if (groups[i].bracketed && !startsTheNumber)
            return false;
        if (groups[i].afterSlash && !(prefixAlone && i == parts.prefix + 1))
            return false;
    }
    return true;
}

} // namespace

QString whatsAppNumber(const QString &typed)
{
    std::optional<DigitGroups> read = readDigitGroups(typed);
    if (!read || read->groups.isEmpty())
        return {};
    QList<DigitGroup> &groups = read->groups;
    bool international = read->plus;
    // "00" dials abroad only typed as one run at the start: "0 039 …" is no such prefix.
    if (groups.first().digits.startsWith(kInternationalPrefix)) {
        international = true;
        groups.first().digits.remove(0, kInternationalPrefix.size());
        if (groups.first().digits.isEmpty()) {
            // "(00)" holds no country code.
            if (groups.first().bracketed)
                return {};
            groups.removeFirst();
        }
    }
    // No country code begins with 0: "+0 06 1234567" is no Australian number.
    if (groups.isEmpty() || (international && groups.first().digits.startsWith(u'0')))
        return {};
    const Parts parts = partsOf(groups, international);
    if (!signsOnlyAtTheStart(groups, parts))
        return {};
    QString digits;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        // Dialled only at home, as its writers mean.
        if (i != parts.trunk)
            digits += groups[i].digits;
    }
    if (international)
        return internationalNumber(digits);
    return domesticNumber(digits, parts.countryCode == 0, groups.size() == 1);
}

} // namespace korvan::phone
