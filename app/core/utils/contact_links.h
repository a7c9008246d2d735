#pragma once

#include <QString>
#include <QUrl>

namespace korvan {

// The messaging service's click-to-chat link for the phone, at the digits the gateway's own send reaches
// (phone::whatsAppNumber), with the message prefilled when given; an invalid link, never opened, when the
// phone cannot be a phone number.
[[nodiscard]] QUrl whatsAppChatUrl(const QString &phone, const QString &message = {});

// Said where a phone gives no number a chat can reach, instead of opening nothing.
inline const QString kNoWhatsAppNumber = QStringLiteral("Numero non valido per WhatsApp");

// Said where an e-mail address gives no link to open.
inline const QString kNoEmailAddress = QStringLiteral("Indirizzo email non valido");

// "mailto:" the address as written, percent-encoded, so that a "?", "&", "#" or "%" in it stays part of the
// address and adds no header; a blank address, or one holding a line break, gives an invalid link, which is never
// opened.
[[nodiscard]] QUrl mailtoUrl(const QString &address, const QString &subject = {}, const QString &body = {});

// "tel:" the number as stored; blank or holding characters that would extend the link gives an invalid link.
[[nodiscard]] QUrl telUrl(const QString &number);

} // namespace korvan
