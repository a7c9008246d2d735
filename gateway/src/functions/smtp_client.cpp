/*
 * Delivers one mail by holding a whole SMTP conversation inside a coroutine. sendThroughSmtp
 * composes the message before it opens a socket, then drives an SmtpSession in strict turn:
 * connect, greeting, EHLO, encryption if still due, sign-in if a user is set, envelope and
 * content. Each command waits for its reply before the next is written, and the first missing or
 * unexpected reply ends the delivery with an Italian error. The session owns the socket and the
 * buffer of unread bytes, so both last exactly as long as one delivery.
 */
#include "functions/smtp_client.h"

#include <QDateTime>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUuid>

#include <QCoroAbstractSocket>
#include <QCoroSignal>

#include <chrono>

namespace korvan::gateway::functions {

namespace {

struct SmtpReply
{
    // In a multi-line reply this is the code of the last line read.
    int code = 0;
    QList<QByteArray> lines; // text after the code, one per line of a multi-line reply
};

// Only the step's name goes into the text, so failure("DATA") ends in "(DATA)." and the reply
// itself is not passed on.
QString failure(const QString &step)
{
    return QStringLiteral("Il server di posta non ha accettato il messaggio (%1).").arg(step);
}

// One conversation with the server over one socket; every wait is bounded by the server's time-out.
class SmtpSession
{
public:
    explicit SmtpSession(const SmtpServer &server) : m_timeout(std::chrono::seconds(server.timeoutSeconds))
    {
        // The TLS settings must be on the socket before connect() or startTls() begins a
        // handshake. The extra certificates add to the default authorities instead of replacing
        // them, and the certificate must also match the host name.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (!server.caFile.isEmpty())
            tls.addCaCertificates(server.caFile);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        m_socket.setSslConfiguration(tls);
        m_socket.setPeerVerifyName(server.host);
    }

    QCoro::Task<bool> connect(const SmtpServer &server)
    {
        // A port of 0 means the usual one: 465 for tls, 587 otherwise. A port that is set wins in
        // both cases.
        const quint16 port = server.port ? server.port : (server.security == SmtpServer::Security::tls ? 465 : 587);
        if (server.security == SmtpServer::Security::tls) {
            m_socket.connectToHostEncrypted(server.host, port);
            co_return co_await encrypted();
        }
        // Here true means only that the TCP link is up; it stays in clear text until startTls()
        // succeeds.
        m_socket.connectToHost(server.host, port);
        co_return co_await qCoro(m_socket).waitForConnected(m_timeout);
    }

    // Call it only after the server has accepted STARTTLS, since the next bytes on the socket
    // belong to the handshake.
    QCoro::Task<bool> startTls()
    {
        m_socket.startClientEncryption();
        co_return co_await encrypted();
    }

    // Reads one full reply, however the network splits it. Returns nothing on a time-out, a lost
    // connection or a line that does not start with a number. Each wait for more bytes gets the
    // full time-out again, so a slow reply can take longer than one time-out.
    QCoro::Task<std::optional<SmtpReply>> reply()
    {
        SmtpReply answer;
        while (true) {
            const qsizetype end = m_buffer.indexOf('\n');
            if (end < 0) {
                if (m_socket.bytesAvailable() == 0) {
                    const bool arrived = co_await qCoro(m_socket).waitForReadyRead(m_timeout);
                    if (!arrived)
                        co_return std::nullopt;
                }
                m_buffer += m_socket.readAll();
                continue;
            }
            const QByteArray line = m_buffer.left(end).trimmed();
            m_buffer.remove(0, end + 1);
            bool ok = false;
            answer.code = line.left(3).toInt(&ok);
            if (!ok)
                co_return std::nullopt;
            answer.lines.append(line.mid(4));
            // A dash after the code announces another line: "250-SIZE" keeps "SIZE" and reads on,
            // while "250 OK" or a bare "250" ends the reply.
            if (line.size() < 4 || line.at(3) != '-')
                co_return answer;
        }
    }

    // Adds the line end itself, so the line must come without its final CRLF.
    QCoro::Task<std::optional<SmtpReply>> command(const QByteArray &line)
    {
        m_socket.write(line + "\r\n");
        co_return co_await reply();
    }

    // Does not wait for the goodbye: the server has already accepted the content, and a lost QUIT
    // must not turn that into a failure.
    void quit()
    {
        m_socket.write("QUIT\r\n");
        m_socket.flush();
        m_socket.disconnectFromHost();
    }

private:
    // Settles on the handshake's end either way (encrypted, or an error such as a refused certificate).
    QCoro::Task<bool> encrypted()
    {
        // Two signals can end the wait but a coroutine awaits one, so both start this zero-delay
        // timer and its timeout is awaited. The timer is also the context of both connections,
        // which therefore vanish with it and cannot call into a dead object.
        QTimer settled;
        settled.setSingleShot(true);
        const auto settle = [&settled] { settled.start(0); };
        QObject::connect(&m_socket, &QSslSocket::encrypted, &settled, settle);
        QObject::connect(&m_socket, &QAbstractSocket::errorOccurred, &settled, settle);
        if (!m_socket.isEncrypted())
            co_await qCoro(&settled, &QTimer::timeout, m_timeout);
        // The socket's state is the result, so an error and a time-out both give false.
        co_return m_socket.isEncrypted();
    }

    QSslSocket m_socket;
    std::chrono::milliseconds m_timeout;
    // Bytes received but not yet read as lines; one read may bring several lines or half of one.
    QByteArray m_buffer;
};

// The extension must be given in upper case. It has to fill the line or be followed by a space, so
// a longer keyword with the same beginning does not match.
bool offers(const SmtpReply &ehlo, const QByteArray &extension)
{
    for (const QByteArray &line : ehlo.lines) {
        if (line.toUpper() == extension || line.toUpper().startsWith(extension + ' '))
            return true;
    }
    return false;
}

bool offersAuth(const SmtpReply &ehlo, const QByteArray &mechanism)
{
    for (const QByteArray &line : ehlo.lines) {
        // Replacing "=" also accepts the form "AUTH=PLAIN LOGIN", which splits into AUTH, PLAIN
        // and LOGIN like the usual one.
        const QList<QByteArray> words = line.toUpper().replace('=', ' ').split(' ');
        if (words.value(0) == "AUTH" && words.contains(mechanism))
            return true;
    }
    return false;
}

// Prefers PLAIN, and a refused PLAIN is final: LOGIN is tried only when PLAIN is not offered. The
// EHLO reply must be the latest one.
QCoro::Task<bool> authenticate(SmtpSession &session, const SmtpReply &ehlo, const SmtpServer &server)
{
    const QByteArray user = server.user.toUtf8();
    if (offersAuth(ehlo, "PLAIN")) {
        // PLAIN sends NUL, user, NUL, password as one base64 word. The first NUL is built as a
        // one-byte array because a literal "\0" would count as an empty string.
        const std::optional<SmtpReply> done =
            co_await session.command("AUTH PLAIN " + (QByteArray(1, '\0') + user + '\0' + server.password).toBase64());
        co_return done && done->code == 235;
    }
    if (!offersAuth(ehlo, "LOGIN"))
        co_return false;
    // LOGIN asks for user and password in turn with code 334; 235 means signed in.
    const std::optional<SmtpReply> askUser = co_await session.command("AUTH LOGIN");
    if (!askUser || askUser->code != 334)
        co_return false;
    const std::optional<SmtpReply> askPassword = co_await session.command(user.toBase64());
    if (!askPassword || askPassword->code != 334)
        co_return false;
    const std::optional<SmtpReply> done = co_await session.command(server.password.toBase64());
    co_return done && done->code == 235;
}

// A missing reply counts as a refusal, so callers need no separate test for time-outs.
bool accepted(const std::optional<SmtpReply> &reply, int low = 200, int high = 299)
{
    return reply && reply->code >= low && reply->code <= high;
}

} // namespace

QString SmtpServer::problem() const
{
    // Without a host the other settings are not looked at, so an empty result does not mean there
    // is a server to use: callers test enabled() as well.
    if (!enabled())
        return {};
    if (!security)
        return QStringLiteral("KORVAN_SMTP_SECURITY must be starttls or tls: the mail server's password and the "
                              "mails never travel over an unencrypted link");
    if (!isSafeMailAddress(from))
        return QStringLiteral("KORVAN_SMTP_FROM must be the sender's e-mail address");
    return {};
}

QCoro::Task<SmtpDelivery> sendThroughSmtp(SmtpServer server, MailContent mail)
{
    // The sender comes from the settings, replacing whatever the caller put in the mail.
    mail.from = server.from;
    const QByteArray message =
        composeMail(mail, QDateTime::currentDateTimeUtc(), "korvan-" + QUuid::createUuid().toByteArray(QUuid::Id128));
    if (message.isEmpty() || !server.problem().isEmpty())
        co_return SmtpDelivery{false, QStringLiteral("Indirizzo o oggetto dell'email non validi.")};
    SmtpSession session(server);
    // Each co_await stands on a line of its own: the compiler mishandles one inside a short-circuit condition.
    const bool connected = co_await session.connect(server);
    if (!connected)
        co_return SmtpDelivery{false, QStringLiteral("Il server di posta non è raggiungibile.")};
    const std::optional<SmtpReply> greeting = co_await session.reply();
    if (!accepted(greeting))
        co_return SmtpDelivery{false, failure(QStringLiteral("saluto"))};
    std::optional<SmtpReply> ehlo = co_await session.command("EHLO korvan-gateway");
    if (!accepted(ehlo))
        co_return SmtpDelivery{false, failure(QStringLiteral("EHLO"))};
    if (server.security == SmtpServer::Security::starttls) {
        // No way round the encryption: a server that does not offer it never sees the password or the mail.
        const SmtpDelivery unencrypted{false, QStringLiteral("Il server di posta non offre una connessione cifrata.")};
        if (!offers(*ehlo, "STARTTLS"))
            co_return unencrypted;
        const std::optional<SmtpReply> goAhead = co_await session.command("STARTTLS");
        if (!accepted(goAhead))
            co_return unencrypted;
        const bool encrypted = co_await session.startTls();
        if (!encrypted)
            co_return unencrypted;
        // What the server offered before encryption no longer counts, and many servers offer AUTH
        // only now, so authenticate() must see this second reply.
        ehlo = co_await session.command("EHLO korvan-gateway");
        if (!accepted(ehlo))
            co_return SmtpDelivery{false, failure(QStringLiteral("EHLO"))};
    }
    if (!server.user.isEmpty()) {
        const bool signedIn = co_await authenticate(session, *ehlo, server);
        if (!signedIn)
            co_return SmtpDelivery{false, QStringLiteral("Il server di posta ha rifiutato l'accesso.")};
    }
    struct Step
    {
        QByteArray line;
        int low;
        int high;
        QString name;
    };
    // The order is fixed by SMTP. DATA must get exactly 354, the go-ahead for the content. The
    // content loses its last CRLF because command() adds it back, which completes the closing "."
    // line.
    const Step steps[] = {
        {"MAIL FROM:<" + server.from.toUtf8() + ">", 200, 299, QStringLiteral("mittente")},
        {"RCPT TO:<" + mail.to.toUtf8() + ">", 200, 299, QStringLiteral("destinatario")},
        {"DATA", 354, 354, QStringLiteral("DATA")},
        {dotStuffed(message).chopped(2), 200, 299, QStringLiteral("contenuto")},
    };
    for (const Step &step : steps) {
        const std::optional<SmtpReply> answer = co_await session.command(step.line);
        if (!accepted(answer, step.low, step.high))
            co_return SmtpDelivery{false, failure(step.name)};
    }
    session.quit();
    co_return SmtpDelivery{true, {}};
}

} // namespace korvan::gateway::functions
