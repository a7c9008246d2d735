#pragma once

#include <QString>

#include <exception>
#include <optional>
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

// What a user reads when the backend could not be asked or could not answer. The technical account
// (addresses, ports, the driver's own words) goes to the log only.
inline const QString kServerUnreachableText =
    QStringLiteral("Impossibile raggiungere il server di KORVAN. Controlla la connessione.");
inline const QString kServerTimeoutText = QStringLiteral("Il server di KORVAN non risponde. Controlla la connessione.");
inline const QString kServerFaultText =
    QStringLiteral("Il server di KORVAN ha avuto un problema. Riprova tra qualche minuto.");
inline const QString kUnknownErrorText = QStringLiteral("Errore sconosciuto");

// The sentence for a failure on the way to the backend (no answer, no answer in time) or inside it
// (a server fault); none for an answer that refuses the request, whose own text is meant for the user.
// A failure that gets a sentence is logged with its technical text.
[[nodiscard]] std::optional<QString> connectionFailureText(const std::exception &error);
// Whether the failure is one that connectionFailureText has a sentence for, without logging it: for a
// caller that hands the failure on to the one that reports it.
[[nodiscard]] bool isConnectionFailure(const std::exception &error);

// The text a state holder shows for a caught error: the program's own carry the "Exception: " prefix,
// connection failures their Italian sentence, the backend's refusals show as they are.
[[nodiscard]] QString errorText(const std::exception &error);
[[nodiscard]] QString errorText(const std::exception_ptr &error);

} // namespace korvan
