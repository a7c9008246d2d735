#pragma once

#include <QString>
#include <QUrl>

namespace korvan {

// The digits a chat link is opened for: every character but digits and "+" dropped; a leading "+"
// already carries the country code and is dropped, anything else not starting with 39 gets it in front.
[[nodiscard]] QString chatDigits(const QString &phone);

// The messaging service's click-to-chat link for the phone, with the message prefilled when given.
[[nodiscard]] QUrl whatsAppChatUrl(const QString &phone, const QString &message = {});

// "mailto:" the address, percent-encoded; an address that would add headers or lines (holding "?", "&",
// a line break) or is blank gives an invalid link, which is never opened.
[[nodiscard]] QUrl mailtoUrl(const QString &address, const QString &subject = {}, const QString &body = {});

// "tel:" the number as stored; blank or holding characters that would extend the link gives an invalid link.
[[nodiscard]] QUrl telUrl(const QString &number);

} // namespace korvan
