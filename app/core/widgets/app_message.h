#pragma once

#include <QString>

#include <memory>
#include <optional>

class QObject;

namespace korvan {

// A message that a state holder hands to a screen, which turns it into text through the
// localisation class. Each message is a distinct object: two requests that produce the same key
// are still two messages, so the screen shows both.
class AppMessage final
{
public:
    AppMessage(QString key, std::optional<QString> parameter = std::nullopt);

    [[nodiscard]] const QString &key() const { return m_value->key; }
    [[nodiscard]] const std::optional<QString> &parameter() const { return m_value->parameter; }
    [[nodiscard]] QString translatedMessage(const QObject *context) const;

    // The same message object, not merely the same words.
    bool operator==(const AppMessage &other) const { return m_value == other.m_value; }

private:
    struct Value
    {
        QString key;
        std::optional<QString> parameter;
    };
    std::shared_ptr<const Value> m_value;
};

inline constexpr auto kCheckEmailToConfirmAccountKey = "authCubitCheckEmailToConfirmAccount";
inline constexpr auto kResetPasswordEmailSentToKey = "authCubitResetPasswordEmailSentTo";

} // namespace korvan
