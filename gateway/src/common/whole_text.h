#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace korvan::gateway {

// PostgreSQL reads a text parameter up to its first NUL, while every check and limit before it saw the text whole:
// a request's text that holds one is refused, never cut on its way to the database.
[[nodiscard]] bool holdsNul(QStringView text);

// A NUL, a line break or any other control character: none belongs in an address or a phone number, where it
// would only hide part of what the text names.
[[nodiscard]] bool holdsControlCharacter(QStringView text);

// A format character (a zero-width space, a direction override, a byte order mark) or a line or paragraph
// separator: invisible where an address is shown, so the address read is not the one stored.
[[nodiscard]] bool holdsInvisibleCharacter(QStringView text);

// The uuid the text spells, when the text is that uuid and nothing more: the 36 characters, in either case.
// QUuid alone reads the first 36 and lets a tail through to the database, which refuses the whole.
[[nodiscard]] std::optional<QUuid> wholeUuid(QStringView text);

// The name of the object's first member whose name or text, at any depth, holds a NUL (a NUL in that name
// written as \u0000); nothing when none does.
[[nodiscard]] std::optional<QString> memberHoldingNul(const QJsonObject &object);
// The same for the name and value pairs of a query string.
[[nodiscard]] std::optional<QString> itemHoldingNul(const QList<QPair<QString, QString>> &items);

} // namespace korvan::gateway
