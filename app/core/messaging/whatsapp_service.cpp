/*
 * Trims and checks a phone number and a message, sends them through callMessageFunction and turns
 * the outcome into a WhatsAppResponse. answerFor reads the outcome and throws UnreadableReply when
 * the reply has wrong types or the function was not reached; answerOrFailure catches it, logs it
 * and answers with a failure. An empty phone or message is answered before any call.
 */
#include "core/messaging/whatsapp_service.h"

#include "core/logging/log.h"
#include "core/messaging/message_function.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

WhatsAppResponse refused(QString error)
{
    return {.success = false, .exists = false, .error = std::move(error)};
}

WhatsAppResponse answerFor(const FunctionOutcome &outcome)
{
    switch (outcome.kind) {
    case FunctionOutcome::Kind::answered: {
        if (outcome.data)
            return WhatsAppResponse::fromMap(*outcome.data);
        // Without an object the status is all there is to go by: 200 to 299 counts as success, and
        // exists stays false because nothing in the reply confirmed the number.
        const bool ok = outcome.status >= 200 && outcome.status <= 299;
        return {.success = ok,
                .exists = false,
                .error = ok ? std::nullopt
                            : std::optional(u"Risposta non valida dal server (HTTP %1)."_s.arg(outcome.status))};
    }
    case FunctionOutcome::Kind::refused: {
        logLine(u"WhatsAppService FunctionException (%1): %2"_s.arg(outcome.status).arg(outcome.details));
        if (!outcome.data) {
            return refused(outcome.reasonPhrase.isEmpty()
                               ? u"Errore di comunicazione con il server (%1)."_s.arg(outcome.status)
                               : outcome.reasonPhrase);
        }
        // fromMap can throw here too, so a refusal with wrongly typed details ends in the "cannot
        // contact" answer, though its log line is already written.
        const WhatsAppResponse reply = WhatsAppResponse::fromMap(*outcome.data);
        // The copy keeps exists, phone, chatId and session from the refusal's body. An error in
        // the body goes before the reason phrase, and the fixed sentence comes last.
        return reply.failedWith(
            reply.error.value_or(outcome.reasonPhrase.isEmpty() ? u"Errore invio WhatsApp."_s : outcome.reasonPhrase));
    }
    case FunctionOutcome::Kind::unreachable:
        break;
    }
    throw UnreadableReply(outcome.failure.toStdString());
}

// Not a coroutine: its handler may return.
WhatsAppResponse answerOrFailure(const FunctionOutcome &outcome)
{
    try {
        return answerFor(outcome);
    } catch (const UnreadableReply &failure) {
        const QString why = QString::fromStdString(failure.what());
        logLine(u"WhatsAppService error: "_s + why);
        return refused(u"Impossibile contattare il servizio WhatsApp: "_s + why);
    }
}

} // namespace

WhatsAppService::WhatsAppService(std::shared_ptr<supabase::Client> client) : m_client(std::move(client)) {}

QCoro::Task<WhatsAppResponse> WhatsAppService::sendMessage(QString phone, QString message) const
{
    phone = phone.trimmed();
    message = message.trimmed();
    // Only emptiness is checked; the number's format is left as given.
    if (phone.isEmpty())
        co_return refused(u"Numero di telefono mancante."_s);
    if (message.isEmpty())
        co_return refused(u"Il messaggio non può essere vuoto."_s);

    const OrderedBody body{{u"phone"_s, phone}, {u"message"_s, message}, {u"linkPreview"_s, false}};
    const FunctionOutcome outcome = co_await callMessageFunction(m_client, u"send-whatsapp"_s, body);
    co_return answerOrFailure(outcome);
}

} // namespace korvan
