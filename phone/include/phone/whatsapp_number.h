#pragma once

#include <QString>

namespace korvan::phone {

// The digits a WhatsApp chat is reached at, country code first, from a number as someone typed it, with or
// without blanks, dashes, dots, slashes, brackets or plus signs. A "+" before the first digit, or a leading "00"
// (also after the "+"), says the country code follows. Otherwise a number written the Italian way at home gets 39
// in front: a mobile, 9 or 10 digits starting with 3 (390, 392 and 393 among them, which only look like the country
// code), or a landline, starting with 0. Any other number already holds its country code. Empty when the text holds
// anything else than digits, blanks and those signs (a note beside the number, a digit of another script), or when
// the result cannot be a phone number: fewer than 8 or more than 15 digits.
[[nodiscard]] QString whatsAppNumber(const QString &typed);

} // namespace korvan::phone
