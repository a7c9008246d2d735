#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <optional>

namespace korvan::gateway {

// PostgreSQL reads a text parameter up to its first NUL, while every check and limit before it saw the text whole:
// a request's text that holds one is refused, never cut on its way to the database.
[[nodiscard]] bool holdsNul(QStringView text);

// A NUL, a line break or any other control character: none belongs in an address or a phone number, where it
// would only hide part of what the text names.
[[nodiscard]] bool holdsControlCharacter(QStringView text);

// The name of the object's first member whose name or text, at any depth, holds a NUL (a NUL in that name
// written as \u0000); nothing when none does.
[[nodiscard]] std::optional<QString> memberHoldingNul(const QJsonObject &object);
// The same for the name and value pairs of a query string.
[[nodiscard]] std::optional<QString> itemHoldingNul(const QList<QPair<QString, QString>> &items);

} // namespace korvan::gateway
