#include "functions/send_message.h"

#include "auth/auth_store.h"
#include "auth/auth_tokens.h"
#include "common/whole_text.h"
#include "functions/function_errors.h"
#include "functions/smtp_client.h"
#include "functions/whatsapp_api.h"
#include "phone/whatsapp_number.h"

#include <QJsonDocument>

namespace korvan::gateway::functions {

namespace {

// A request that passed its own checks, ready for the outbox.
struct Outgoing
{
    QString channel;
    QString recipient;
    QString subject;
    QString body;
    QJsonObject meta;
};

using enum ErrorKind;

// A refused message keeps what the caller asked for beside the reason.
HttpResponse refusal(ErrorKind kind, QJsonObject answer)
{
    answer.insert(QStringLiteral("success"), false);
    return functionRefusal(kind, answer);
}

HttpResponse refusal(ErrorKind kind, QJsonObject answer, const QString &words)
{
    answer.insert(QStringLiteral("success"), false);
    return functionRefusal(kind, words, answer);
}

// The message was refused (answer set) or written to the outbox under this id.
struct Queued
{
    std::optional<HttpResponse> refusal;
    QString outboxId;
};

// Counts the message against the caller's budget and writes it to the outbox.
QCoro::Task<Queued> queue(FunctionCall call, Outgoing message, QJsonObject answer)
{
    const auth::AuthSettings &settings = *call.authSettings;
    auth::AuthStore store = co_await auth::AuthStore::open(*call.context->pool);
    // Only people who work for a company write to its customers: the owner or an active staff member,
    // read under the caller's own rules. A bare account must not turn the functions into a relay.
    co_await store.actAs(call.caller.identity());
    PgStatement membership{"select exists (select 1 from public.companies where user_id = auth.uid())"
                           " or exists (select 1 from public.staff_members where user_id = auth.uid() and is_active)",
                           {}};
    const PgResult member = co_await store.run(std::move(membership));
    co_await store.actAs(auth::AuthStore::authAdmin());
    if (member.value(0, 0) != "t") {
        co_await store.rollback();
        co_return Queued{refusal(MessageNotStaff, answer), {}};
    }
    const QList<auth::SendLimit> limits{
        auth::SendLimit{callerLimitKey(QStringLiteral("messages"), call), settings.callerMessageLimit, 3600}};
    if (const std::optional<qint64> wait = co_await store.takeSendSlots(limits)) {
        co_await store.commit();
        co_return Queued{refusal(MessageTooMany, answer, QString::number(*wait)), {}};
    }
    message.meta.insert(QStringLiteral("sent_by"), call.caller.userId());
    const QString id =
        co_await store.queueMessage(message.channel, message.recipient, message.subject, message.body, message.meta);
    co_await store.commit();
    co_return Queued{std::nullopt, id};
}

HttpResponse accepted(QJsonObject answer, const QString &messageId)
{
    answer.insert(QStringLiteral("success"), true);
    answer.insert(QStringLiteral("messageId"), messageId);
    return functionJson(200, answer);
}

} // namespace

QCoro::Task<HttpResponse> sendEmail(FunctionCall call)
{
    const std::optional<QJsonObject> body = jsonBody(call);
    const QString to = body ? body->value(QStringLiteral("to")).toString().trimmed() : QString();
    const QJsonObject answer{{"to", to}};
    if (!isSignedInUser(call))
        co_return refusal(MessageEmailNotSignedIn, answer);
    if (!body)
        co_return refusal(MessageBadBody, answer);
    // The outbox would keep only what comes before a NUL: the mail is refused rather than cut.
    if (const std::optional<QString> field = memberHoldingNul(*body))
        co_return refusal(MessageEmailNul, answer, *field);
    if (!auth::isValidEmail(to.toLower()))
        co_return refusal(MessageBadEmail, answer, to);
    const QString subject = body->value(QStringLiteral("subject")).toString().trimmed();
    const QString text = body->value(QStringLiteral("text")).toString().trimmed();
    const QString html = body->value(QStringLiteral("html")).toString().trimmed();
    if (subject.isEmpty() || (text.isEmpty() && html.isEmpty()))
        co_return refusal(MessageEmailIncomplete, answer);
    // A line break would let the caller write headers of its own into the mail.
    if (subject.contains(u'\r') || subject.contains(u'\n') || !isSafeMailAddress(to))
        co_return refusal(MessageEmailMultiline, answer);
    const QString account = body->value(QStringLiteral("account")).toString();
    QJsonObject meta{{"account", account}};
    if (!html.isEmpty())
        meta.insert(QStringLiteral("html"), html);
    Outgoing message{QStringLiteral("email"), to.toLower(), subject, text.isEmpty() ? html : text, meta};
    const SmtpServer smtp = call.authSettings->smtp;
    const Queued queued = co_await queue(std::move(call), std::move(message), answer);
    if (queued.refusal)
        co_return *queued.refusal;
    if (smtp.enabled()) {
        // With a mail server configured the outbox keeps the record and the server does the sending.
        // A named mail, not a braced temporary: the compiler destroys a temporary argument of a coroutine twice.
        MailContent mail{{}, to.toLower(), subject, text, html};
        const SmtpDelivery delivery = co_await sendThroughSmtp(smtp, std::move(mail));
        if (!delivery.sent)
            co_return refusal(MessageDeliveryFailed, answer, delivery.error);
    }
    co_return accepted(answer, QStringLiteral("outbox-") + queued.outboxId);
}

QCoro::Task<HttpResponse> sendWhatsApp(FunctionCall call)
{
    const std::optional<QJsonObject> body = jsonBody(call);
    const QString given = body ? body->value(QStringLiteral("phone")).toString().trimmed() : QString();
    QJsonObject answer{{"exists", false}, {"phone", given}};
    if (!isSignedInUser(call))
        co_return refusal(MessageWhatsAppNotSignedIn, answer);
    if (!body)
        co_return refusal(MessageBadBody, answer);
    // The outbox would keep only what comes before a NUL: the message is refused rather than cut.
    if (const std::optional<QString> field = memberHoldingNul(*body))
        co_return refusal(MessageWhatsAppNul, answer, *field);
    const QString number = phone::whatsAppNumber(given);
    if (number.isEmpty())
        co_return refusal(MessageBadPhone, answer, given);
    const QString text = body->value(QStringLiteral("message")).toString().trimmed();
    if (text.isEmpty())
        co_return refusal(MessageEmptyText, answer);
    // No directory of WhatsApp accounts here: every valid number counts as reachable.
    answer = QJsonObject{
        {"exists", true}, {"phone", number}, {"chatId", number + QStringLiteral("@c.us")}, {"session", "korvan"}};
    const bool linkPreview = body->value(QStringLiteral("linkPreview")).toBool();
    const QJsonObject meta{{"linkPreview", linkPreview}};
    const functions::WhatsAppApi api = call.authSettings->whatsAppApi;
    Outgoing message{QStringLiteral("whatsapp"), number, QString(), text, meta};
    const Queued queued = co_await queue(std::move(call), std::move(message), answer);
    if (queued.refusal)
        co_return *queued.refusal;
    if (!api.enabled())
        co_return accepted(answer, QStringLiteral("outbox-") + queued.outboxId);
    // With a sending service configured the outbox keeps the record and the service does the sending.
    const QString chatId = number + QStringLiteral("@c.us");
    const ApiDelivery delivery = co_await sendThroughApi(api, chatId, text, linkPreview);
    switch (delivery.kind) {
    case ApiDelivery::Kind::sent:
        co_return accepted(answer, delivery.messageId.isEmpty() ? QStringLiteral("outbox-") + queued.outboxId
                                                                : delivery.messageId);
    case ApiDelivery::Kind::notOnWhatsApp:
        answer.insert(QStringLiteral("exists"), false);
        answer.insert(QStringLiteral("success"), false);
        answer.insert(QStringLiteral("error"), delivery.error);
        co_return functionJson(200, answer);
    case ApiDelivery::Kind::failed:
        break;
    }
    co_return refusal(MessageDeliveryFailed, answer, delivery.error);
}

} // namespace korvan::gateway::functions
