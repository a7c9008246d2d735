#pragma once

#include <QString>

namespace korvan::phone {

// The digits a WhatsApp chat is reached at, country code first, from a number as someone typed it, with or
// without blanks, dashes or dots between its groups. A "+" before the first digit, or "00" typed as one run at the
// start (also after the "+"), says the country code follows, which never begins with 0: after 39 an Italian number
// must follow, any other country's number has 8 to 15 digits in all. Without either, the number must be Italian: a
// mobile, 9 or 10 digits starting with 3 (390, 392 and 393 among them, which only look like the country code), or a
// landline, 6 to 11 digits starting with 0, which gets 39 in front; or 39 and such a number, kept as it is, where
// the 39 is a group of its own or nothing separates the digits. Brackets may hold only the country code or the
// prefix, a slash may only follow the prefix, and a bracketed 0 after the country code ("+44 (0) 20 …") is left
// out, as its writers mean. Empty for anything else: a "+" after a digit, a note beside the number, a digit of
// another script, or digits that are no such number.
[[nodiscard]] QString whatsAppNumber(const QString &typed);

} // namespace korvan::phone
