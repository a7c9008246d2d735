#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace korvan {

// The address the application was opened with. Only a password link's fragment is kept (the
// set-password screen recovers the signed-in session from the tokens in it), or the page a
// korvanapp:// page link asks for, where the program opens.
struct StartAddress
{
    std::optional<QString> initialUrlFragment;
    std::optional<QString> initialLocation;

    [[nodiscard]] static StartAddress from(const QUrl &address);
};

} // namespace korvan
