#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace korvan {

// The address the application was opened with. Only a password link's fragment is kept: the
// set-password screen recovers the signed-in session from the tokens in it.
struct StartAddress
{
    std::optional<QString> initialUrlFragment;

    [[nodiscard]] static StartAddress from(const QUrl &address);
};

} // namespace korvan
