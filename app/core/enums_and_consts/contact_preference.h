#pragma once

#include "core/widgets/korvan_icons.h"

#include <QColor>
#include <QPixmap>
#include <QString>

#include <array>
#include <optional>

namespace korvan {

// The channel on which a customer is told that an order arrived or a repair is ready; stored as
// text in customer_orders.contact_preference and tickets.contact_preference.
enum class ContactPreference { whatsappPrimary, whatsappAlternative, callPrimary, callAlternative, email };

inline constexpr std::array<ContactPreference, 5> kContactPreferences{
    ContactPreference::whatsappPrimary, ContactPreference::whatsappAlternative, ContactPreference::callPrimary,
    ContactPreference::callAlternative, ContactPreference::email};

struct ContactPreferenceInfo
{
    const char *value;
    const char *name;
    QString longLabel;
    QString shortLabel;
    QRgb colour;
    bool isWhatsApp;
    bool isCall;
    bool isEmail;
    bool usesAlternativeContact;
};

[[nodiscard]] const ContactPreferenceInfo &contactPreferenceInfo(ContactPreference preference);
// Blank or unknown text gives whatsappPrimary; the stored value and the member name both match.
[[nodiscard]] ContactPreference contactPreferenceFromString(const std::optional<QString> &text);
[[nodiscard]] QString contactPreferenceValue(ContactPreference preference);
// The glyph that stands for the member's channel: WhatsApp, e-mail, or a phone (forwarded for the alternative).
[[nodiscard]] KorvanIcon contactPreferenceGlyph(ContactPreference preference);
// The member's drawing at the size, in the override colour or else the member's own.
[[nodiscard]] QPixmap buildContactPreferenceIcon(ContactPreference preference, int size,
                                                 std::optional<QColor> colour = std::nullopt);

} // namespace korvan
