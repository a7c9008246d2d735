#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace korvan {

// The application's own failure: an Italian sentence, shown to the user as "Exception: " + sentence.
class AppException final : public std::runtime_error
{
public:
    explicit AppException(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    [[nodiscard]] const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The text a state holder shows for a caught error: the program's own carry the "Exception: " prefix,
// the backend client's and bare ones show as they are.
[[nodiscard]] QString errorText(const std::exception &error);
[[nodiscard]] QString errorText(const std::exception_ptr &error);

} // namespace korvan
