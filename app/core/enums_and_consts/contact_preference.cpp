/*
 * Gives each contact preference its stored text, labels, colour and icon from one fixed table. The
 * other functions look up their row through contactPreferenceInfo(), so a change to a row reaches
 * parsing, storing and drawing together. The table is built once, on first use, and is not changed
 * afterwards.
 */
#include "core/enums_and_consts/contact_preference.h"

#include "core/widgets/korvan_icons.h"

namespace korvan {

namespace {

using namespace Qt::Literals::StringLiterals;

const std::array<ContactPreferenceInfo, 5> &table()
{
    // The rows stand in the order of the enum's members, because contactPreferenceInfo() uses the
    // member's number as the index: callPrimary is 2 and takes the third row. A new member needs
    // its row at the same position, a larger array size and a place in kContactPreferences, or
    // parsing will not find it.
    static const std::array<ContactPreferenceInfo, 5> rows{{
        {"whatsapp_primary", "whatsappPrimary", u"WhatsApp (Principale)"_s, u"WA Principale"_s, 0xFF4CAF50, true, false,
         false, false},
        {"whatsapp_alternative", "whatsappAlternative", u"WhatsApp (Recapito Alternativo)"_s, u"WA Alternativo"_s,
         0xFF009688, true, false, false, true},
        {"call_primary", "callPrimary", u"Telefonata (Principale)"_s, u"Tel. Principale"_s, 0xFF2196F3, false, true,
         false, false},
        {"call_alternative", "callAlternative", u"Telefonata (Recapito Alternativo)"_s, u"Tel. Alternativo"_s,
         0xFF3F51B5, false, true, false, true},
        {"email", "email", u"Email"_s, u"Email"_s, 0xFFFF5722, false, false, true, false},
    }};
    return rows;
}

} // namespace

const ContactPreferenceInfo &contactPreferenceInfo(ContactPreference preference)
{
    return table()[std::size_t(preference)];
}

ContactPreference contactPreferenceFromString(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return ContactPreference::whatsappPrimary;
    // Both sides are lowered, so " Call_Primary " matches the value call_primary and "CALLPRIMARY"
    // matches the name callPrimary.
    const QString wanted = text->trimmed().toLower();
    for (const ContactPreference member : kContactPreferences) {
        const ContactPreferenceInfo &info = contactPreferenceInfo(member);
        if (wanted == QString::fromLatin1(info.value).toLower() || wanted == QString::fromLatin1(info.name).toLower())
            return member;
    }
    return ContactPreference::whatsappPrimary;
}

QString contactPreferenceValue(ContactPreference preference)
{
    return QString::fromLatin1(contactPreferenceInfo(preference).value);
}

KorvanIcon contactPreferenceGlyph(ContactPreference preference)
{
    const ContactPreferenceInfo &info = contactPreferenceInfo(preference);
    if (info.isWhatsApp)
        return KorvanIcon::whatsapp;
    if (info.isEmail)
        return KorvanIcon::email;
    // Only calls have a glyph of their own for the alternative contact; the two WhatsApp members
    // share one and differ by colour.
    return preference == ContactPreference::callAlternative ? KorvanIcon::phoneForwarded : KorvanIcon::phone;
}

QPixmap buildContactPreferenceIcon(ContactPreference preference, int size, std::optional<QColor> colour)
{
    // The table's colours are 0xAARRGGBB, and fromRgba keeps the alpha byte.
    const QColor paint = colour.value_or(QColor::fromRgba(contactPreferenceInfo(preference).colour));
    return korvanIconPixmap(contactPreferenceGlyph(preference), size, paint);
}

} // namespace korvan
