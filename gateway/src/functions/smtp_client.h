#pragma once

#include "functions/smtp_message.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace korvan::gateway::functions {

// A mail server the stack hands e-mails to, when it is given one: host, port, user, sender and security in
// stack.env (KORVAN_SMTP_*), the password in secrets.env only (KORVAN_SMTP_PASSWORD). Without a host the
// mails stay in the outbox only. The password goes to the server inside the encrypted link and nowhere
// else: never in an answer, a log line or the outbox.
struct SmtpServer
{
    enum class Security { starttls, tls };

    QString host;
    quint16 port = 0; // 0: 587 for starttls, 465 for tls
    QString user;     // empty: the server takes mail without AUTH
    QByteArray password;
    QString from;
    std::optional<Security> security; // unset when the setting names anything else (plaintext refused)
    QString caFile;                   // extra certificates to trust, for a server with a private authority
    int timeoutSeconds = 20;          // for every step: connection, handshake, each reply

    [[nodiscard]] bool enabled() const { return !host.isEmpty(); }
    // Why the gateway must not start with these settings; empty when they are usable (or unused).
    [[nodiscard]] QString problem() const;
    bool operator==(const SmtpServer &) const = default;
};

struct SmtpDelivery
{
    bool sent = false;
    QString error; // for the caller, in Italian; never the server's own words or a credential
};

// EHLO, STARTTLS (or TLS from the first byte), AUTH PLAIN or LOGIN, MAIL FROM, RCPT TO, DATA, QUIT. A server
// that offers no STARTTLS, fails the certificate check or refuses any step ends the delivery as failed.
[[nodiscard]] QCoro::Task<SmtpDelivery> sendThroughSmtp(SmtpServer server, MailContent mail);

} // namespace korvan::gateway::functions
