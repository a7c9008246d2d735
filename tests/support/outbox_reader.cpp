/*
 * Reads and changes what the stack's database holds about sent mails, through a superuser session
 * opened anew for each statement. The link helpers build on this: newestLinkTo searches the body
 * of the message lastMessageTo found, and programLinkBehind asks the server where such a link
 * redirects.
 */
#include "outbox_reader.h"

#include "superuser_session.h"

#include "run_task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <stdexcept>

namespace korvan::testing {

namespace {

// Rows of the statement with the lower-cased address as $1; nothing when the database is out of reach.
std::optional<QList<QStringList>> rowsFor(const StackFacts &stack, const QByteArray &sql, const QString &recipient)
{
    SuperuserSession session(stack);
    if (!session.isOpen())
        return std::nullopt;
    try {
        // The stored addresses are compared with the lower-cased one, so callers may pass any
        // spelling.
        return session.query(sql, {recipient.toLower()});
    } catch (const std::runtime_error &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<OutboxMessage> lastMessageTo(const StackFacts &stack, const QString &recipient)
{
    std::optional<QList<QStringList>> rows;
    // A message already in the outbox ends the wait at once; a failed session or query counts as
    // not yet and is tried again.
    waitUntil(
        [&] {
            rows = rowsFor(stack,
                           "select recipient, coalesce(subject, ''), body, coalesce(meta->>'action_link', '')"
                           " from outbox.messages where recipient = $1 order by id desc limit 1",
                           recipient);
            return rows && !rows->isEmpty();
        },
        kMailWritten);
    if (!rows || rows->isEmpty())
        return std::nullopt;
    const QStringList &row = rows->first();
    return OutboxMessage{row.at(0), row.at(1), row.at(2), row.at(3)};
}

int messageCountTo(const StackFacts &stack, const QString &recipient)
{
    const auto rows = rowsFor(stack, "select count(*) from outbox.messages where recipient = $1", recipient);
    // The count gives a row even when it is 0, so -1 means the database could not be asked.
    return rows && !rows->isEmpty() ? rows->first().first().toInt() : -1;
}

bool expireLinksTo(const StackFacts &stack, const QString &recipient)
{
    // True says that the statement ran; an address without tokens gives true as well.
    return rowsFor(stack,
                   "update auth.one_time_tokens set expires_at = now() - interval '1 second' where relates_to = $1",
                   recipient)
        .has_value();
}

QString newestLinkTo(const StackFacts &env, const QString &recipient)
{
    const std::optional<OutboxMessage> mail = lastMessageTo(env, recipient);
    static const QRegularExpression link(QStringLiteral("https?://\\S+/auth/v1/verify\\S+"));
    // The link runs up to the next whitespace. Without a mail the empty text matches nothing and
    // the result is empty.
    return link.match(mail ? mail->body : QString()).captured(0);
}

QString programLinkBehind(const QString &mailLink)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(mailLink)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    waitUntil([reply] { return reply->isFinished(); });
    // The redirect is not followed, so its target can be read here; an answer without a Location
    // header gives an empty string.
    const QString location = QString::fromUtf8(reply->rawHeader("Location"));
    reply->deleteLater();
    return location;
}

} // namespace korvan::testing
