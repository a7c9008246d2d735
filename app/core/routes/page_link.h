#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace korvan {

// The program's page a korvanapp:// link asks for, e.g. korvanapp://orders/form/<id> → "/orders/form/<id>".
// Only the pages that public links are made for are opened, with a record id in its exact form: a web page
// can send any link to the program, and it must not steer the program anywhere else.
[[nodiscard]] std::optional<QString> pageLocationOfLink(const QUrl &link);

} // namespace korvan
