/*
 * Trims and checks the parts of an e-mail, hands them to callMessageFunction and turns the outcome
 * into an EmailResponse. Control runs from sendEmail through answerOrFailure to answerFor. A reply
 * with wrongly typed values and a function that could not be reached both travel as
 * UnreadableReply, so they meet in one handler and give the same kind of failure answer. Input
 * that fails a check is answered before any call is made.
 */
#include "core/messaging/email_service.h"

#include "core/logging/log.h"
#include "core/messaging/message_function.h"

#include <QRegularExpression>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

EmailResponse refused(std::optional<QString> to, QString error)
{
    return {.success = false, .to = std::move(to), .error = std::move(error)};
}

EmailResponse answerFor(const FunctionOutcome &outcome, const QString &address)
{
    switch (outcome.kind) {
    case FunctionOutcome::Kind::answered: {
        // A reply that holds an object is judged by its own success flag, whatever the status. The
        // status decides only when there is no object: 204 counts as sent, 404 gives the HTTP
        // sentence.
        if (outcome.data)
            return EmailResponse::fromMap(*outcome.data);
        const bool ok = outcome.status >= 200 && outcome.status <= 299;
        return {.success = ok,
                .to = address,
                .error = ok ? std::nullopt
                            : std::optional(u"Risposta non valida dal server email (HTTP %1)."_s.arg(outcome.status))};
    }
    case FunctionOutcome::Kind::refused: {
        logLine(u"EmailService FunctionException (%1): %2"_s.arg(outcome.status).arg(outcome.details));
        if (!outcome.data) {
            return refused(address, outcome.reasonPhrase.isEmpty()
                                        ? u"Errore di comunicazione con il server email (%1)."_s.arg(outcome.status)
                                        : outcome.reasonPhrase);
        }
        const EmailResponse reply = EmailResponse::fromMap(*outcome.data);
        // The first text found wins: the reply's own error, then the reason phrase, then the fixed
        // sentence. failedWith then forces success to false, even if the refusal's body said true.
        const QString error =
            reply.error.value_or(outcome.reasonPhrase.isEmpty() ? u"Errore invio email."_s : outcome.reasonPhrase);
        return reply.failedWith(reply.to.value_or(address), error);
    }
    case FunctionOutcome::Kind::unreachable:
        break;
    }
    // Only the unreachable case breaks out to here; the throw takes its reason to the handler in
    // answerOrFailure.
    throw UnreadableReply(outcome.failure.toStdString());
}

// Not a coroutine: its handler may return.
EmailResponse answerOrFailure(const FunctionOutcome &outcome, const QString &address)
{
    try {
        return answerFor(outcome, address);
    } catch (const UnreadableReply &failure) {
        const QString why = QString::fromStdString(failure.what());
        logLine(u"EmailService error: "_s + why);
        return refused(address, u"Impossibile contattare il servizio email: "_s + why);
    }
}

} // namespace

EmailService::EmailService(std::shared_ptr<supabase::Client> client) : m_client(std::move(client)) {}

bool EmailService::isValidAddress(const QString &address)
{
    static const QRegularExpression pattern(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    return pattern.match(address).hasMatch();
}

QCoro::Task<EmailResponse> EmailService::sendEmail(QString to, QString subject, QString text,
                                                   std::optional<QString> html) const
{
    const QString address = to.trimmed();
    subject = subject.trimmed();
    text = text.trimmed();
    const QString htmlBody = html.value_or(QString()).trimmed();
    if (address.isEmpty())
        co_return refused(std::nullopt, u"Indirizzo email del cliente mancante."_s);
    if (!isValidAddress(address))
        co_return refused(address, u"Indirizzo email non valido: "_s + address);
    if (subject.isEmpty() || (text.isEmpty() && htmlBody.isEmpty()))
        co_return refused(address, u"Oggetto o contenuto email mancanti."_s);

    // The text key goes out even when empty, as in a mail with html alone; the html key is added
    // only when it has content.
    OrderedBody body{{u"to"_s, address}, {u"subject"_s, subject}, {u"text"_s, text}, {u"account"_s, u"ordini"_s}};
    if (!htmlBody.isEmpty())
        body.append({u"html"_s, htmlBody});
    const FunctionOutcome outcome = co_await callMessageFunction(m_client, u"send-email"_s, body);
    co_return answerOrFailure(outcome, address);
}

} // namespace korvan
