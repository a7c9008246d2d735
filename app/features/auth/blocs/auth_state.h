#pragma once

#include "core/widgets/app_message.h"

#include <QString>

#include <optional>

namespace korvan {

enum class AuthStatus { initial, pwResetSent, loading, failure };

// The sign-in screen's state. The two messages belong to the change that produced them: copyWith
// clears them unless they are given again.
struct AuthState
{
    AuthStatus status = AuthStatus::initial;
    bool isLoginMode = true;
    std::optional<QString> errorMessage;
    std::optional<AppMessage> infoMessage;

    struct Changes
    {
        std::optional<AuthStatus> status;
        std::optional<bool> isLoginMode;
        std::optional<QString> errorMessage;
        std::optional<AppMessage> infoMessage;
    };
    [[nodiscard]] AuthState copyWith(Changes changes) const
    {
        return {changes.status.value_or(status), changes.isLoginMode.value_or(isLoginMode),
                std::move(changes.errorMessage), std::move(changes.infoMessage)};
    }
    bool operator==(const AuthState &) const = default;
};

} // namespace korvan
