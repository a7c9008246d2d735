// send-email handing the mail to a mail server over SMTP, played by a local fake with a certificate of its own.
#include "loopback_server_thread.h"
#include "outbox_reader.h"
#include "run_task.h"
#include "second_gateway.h"
#include "self_signed_tls.h"
#include "stack_client.h"
#include "test_accounts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvan::gateway::testing;
using korvan::testing::selfSignedLoopbackTls;

namespace {

// Sends mails through the send-email function of a second gateway whose SMTP settings point at a
// fake mail server, then compares the caller's reply with the SMTP dialogue the fake recorded. On
// the fake's side a connection becomes a QSslSocket, greet opens the dialogue, read cuts the bytes
// into lines and answer replies while noting commands and deliveries under one mutex. The tests
// read those notes as copies from their own thread. The fake has to exist before the gateway,
// because its port and certificate file go into the gateway's settings. The last two tests need
// only a silent listener or a refused setting.
constexpr char kPassword[] = "fake-mail-password";

// A server that takes every connection as a QSslSocket, plain until STARTTLS (or TLS from the start).
class TlsCapableServer final : public QTcpServer
{
public:
    TlsCapableServer(QSslConfiguration configuration, bool fromStart)
        : tls(std::move(configuration)), tlsFromStart(fromStart)
    {
    }

    // Both members are const, so they can be read while connections arrive without taking a lock.
    const QSslConfiguration tls;
    const bool tlsFromStart;

private:
    // QTcpServer would create a plain QTcpSocket here. Creating a QSslSocket instead is what makes
    // the static_cast in FakeMailServer's constructor valid.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        // The certificate and key must be in place before encryption starts, whether that is a few
        // lines below or later in answer to STARTTLS.
        socket->setSslConfiguration(tls);
        socket->setSocketDescriptor(descriptor);
        // This only begins the handshake, which completes as the client's bytes arrive. That is
        // why greet waits for the encrypted signal in this mode.
        if (tlsFromStart)
            socket->startServerEncryption();
        addPendingConnection(socket);
    }
};

// The mail server on the loopback interface, on a thread of its own. It keeps what happened, in order: each
// command with whether the link was encrypted then, and the messages as delivered (envelope and the DATA
// payload with the dot-stuffing undone).
class FakeMailServer final
{
public:
    // Filled step by step: MAIL appends the entry with its sender, RCPT sets the recipient and the
    // DATA lines add the payload. A client that stops half-way leaves an entry with empty fields.
    struct Delivery
    {
        // The address as sent after "MAIL FROM:", angle brackets included.
        QByteArray from;
        QByteArray to;
        QByteArray data;
    };

    // The members are built in the order of their declaration, so the certificate exists before
    // the server and the server before the thread that runs it.
    explicit FakeMailServer(bool tlsFromStart)
        : m_tls(selfSignedLoopbackTls()),
          m_server(m_tls, tlsFromStart),
          m_running(m_server, [this](QTcpSocket *socket) { greet(static_cast<QSslSocket *>(socket)); })
    {
        // A self-signed certificate is its own authority, so writing out its PEM gives the gateway
        // a CA file that vouches for this server.
        QFile authority(m_dir.filePath(QStringLiteral("authority.pem")));
        if (authority.open(QIODevice::WriteOnly))
            authority.write(m_tls.localCertificate().toPem());
    }

    // A null certificate means none could be made. The tests skip then, since no TLS handshake
    // could succeed.
    [[nodiscard]] bool usable() const { return !m_tls.localCertificate().isNull(); }
    // The gateway settings for reaching this server. The security argument must fit the
    // constructor's flag: "starttls" with false, "tls" with true. Otherwise the client would wait
    // for a greeting while the server waits for a handshake. Tests change the returned hash to set
    // up their failures.
    [[nodiscard]] QHash<QString, QString> settings(const char *security) const
    {
        return {{QStringLiteral("KORVAN_SMTP_HOST"), QStringLiteral("127.0.0.1")},
                {QStringLiteral("KORVAN_SMTP_PORT"), QString::number(m_running.port())},
                {QStringLiteral("KORVAN_SMTP_USER"), QStringLiteral("negozio")},
                {QStringLiteral("KORVAN_SMTP_PASSWORD"), QString::fromUtf8(kPassword)},
                {QStringLiteral("KORVAN_SMTP_FROM"), QStringLiteral("negozio@example.it")},
                {QStringLiteral("KORVAN_SMTP_SECURITY"), QString::fromUtf8(security)},
                {QStringLiteral("KORVAN_SMTP_CA_FILE"), m_dir.filePath(QStringLiteral("authority.pem"))},
                {QStringLiteral("KORVAN_SMTP_TIMEOUT_SECONDS"), QStringLiteral("3")}};
    }
    // Returns a copy taken under the lock, because answer appends from the server's side while a
    // test reads. Two calls in a row may therefore differ.
    [[nodiscard]] QList<QByteArray> commands() const
    {
        QMutexLocker lock(&m_mutex);
        return m_commands;
    }
    // An entry appears as soon as MAIL is accepted, so an empty list means that no client got as
    // far as naming a sender.
    [[nodiscard]] QList<Delivery> deliveries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_deliveries;
    }

private:
    void greet(QSslSocket *socket)
    {
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] { read(socket); });
        // In SMTP the server speaks first. With TLS from the start its greeting belongs after the
        // handshake, otherwise it goes out at once.
        if (m_server.tlsFromStart)
            QObject::connect(socket, &QSslSocket::encrypted, socket, [socket] { socket->write("220 fake ESMTP\r\n"); });
        else
            socket->write("220 fake ESMTP\r\n");
    }

    // TCP may split or join lines at will, so the unfinished tail is kept in a property of the
    // socket, separate for each connection. If "EHLO a\r\nMAI" arrives, "EHLO a" is answered and
    // "MAI" waits for the rest.
    void read(QSslSocket *socket)
    {
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        qsizetype end = 0;
        while ((end = buffer.indexOf("\r\n")) >= 0) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 2);
            answer(socket, line);
        }
        // Stored even when empty. Otherwise the old tail would be put in front of the next bytes
        // and handled twice.
        socket->setProperty("buffer", buffer);
    }

    // Handles one line without its CRLF, either as a piece of the mail or as a command, depending
    // on the socket's inData property. The lock covers the whole step, so a reader never sees a
    // half-made change.
    void answer(QSslSocket *socket, const QByteArray &line)
    {
        QMutexLocker lock(&m_mutex);
        if (socket->property("inData").toBool()) {
            // The end mark has to be tested before the dots are undone: a text line that is a lone
            // dot arrives as ".." and must not end the mail.
            if (line == ".") {
                socket->setProperty("inData", false);
                // Each payload line was stored with a CRLF, and the last one belongs to the end
                // mark. Lines "a" and "b" are stored as "a\r\nb\r\n" and become "a\r\nb".
                m_deliveries.last().data.chop(2);
                socket->write("250 queued\r\n");
            } else {
                m_deliveries.last().data += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
            }
            return;
        }
        const QByteArray verb = line.split(' ').first().toUpper();
        // Noted before the command is acted on, so STARTTLS itself is recorded as plain and the
        // next command as encrypted.
        m_commands.append(verb + (socket->isEncrypted() ? " encrypted" : " plain"));
        if (verb == "EHLO") {
            // AUTH is offered only on an encrypted link, STARTTLS only on a plain one. The hyphen
            // after 250 says that more lines follow, the space marks the last.
            socket->write(socket->isEncrypted() ? "250-fake\r\n250-AUTH LOGIN PLAIN\r\n250 8BITMIME\r\n"
                                                : "250-fake\r\n250 STARTTLS\r\n");
        } else if (verb == "STARTTLS") {
            // The go-ahead is written before the switch, since the client starts its handshake
            // only after reading it.
            socket->write("220 go ahead\r\n");
            socket->startServerEncryption();
        } else if (verb == "AUTH") {
            // Expects "AUTH PLAIN" with the credentials in the same line. Without a third word
            // value(2) is empty, and the login is refused.
            const QByteArray plain = QByteArray::fromBase64(line.split(' ').value(2));
            // The length is given because the text holds NUL bytes: 1 + 7 + 1 = 9. Without it the
            // string would end at the first NUL and be empty.
            const bool right = plain == QByteArray("\0negozio\0", 9) + kPassword;
            socket->write(right ? "235 accepted\r\n" : "535 authentication failed\r\n");
        } else if (verb == "MAIL") {
            // "MAIL FROM:" is 10 characters long, so the rest is the address. Below, "RCPT TO:"
            // takes 8.
            m_deliveries.append({line.mid(10), {}, {}});
            socket->write("250 ok\r\n");
        } else if (verb == "RCPT") {
            // Relies on an earlier MAIL, because last() needs an entry in the list.
            m_deliveries.last().to = line.mid(8);
            socket->write("250 ok\r\n");
        } else if (verb == "DATA") {
            socket->setProperty("inData", true);
            socket->write("354 go on\r\n");
        } else if (verb == "QUIT") {
            socket->write("221 bye\r\n");
            // Closes only after the pending bytes are written, so the goodbye still reaches the
            // client.
            socket->disconnectFromHost();
        } else {
            socket->write("502 unknown\r\n");
        }
    }

    // Holds authority.pem and is deleted with this object, so the server has to outlive the
    // gateway that was given the path.
    QTemporaryDir m_dir;
    mutable QMutex m_mutex;
    QList<QByteArray> m_commands;
    QList<Delivery> m_deliveries;
    // Keep these three in this order. Destruction runs backwards, so the running thread goes
    // first, before the server and the lists that its callback uses.
    QSslConfiguration m_tls;
    TlsCapableServer m_server;
    LoopbackServerThread m_running;
};

Reply sendEmail(const StackFacts &env, const QByteArray &token, const QJsonObject &mail)
{
    return callFunction(env, QStringLiteral("send-email"), mail, token);
}

// Finds the first line that starts with the name and returns its value, or nothing if there is
// none. Splitting at "\n" leaves a "\r" at the end, which trimmed() removes. Folded header lines
// are not joined.
QByteArray header(const QByteArray &data, const QByteArray &name)
{
    for (const QByteArray &line : data.split('\n')) {
        if (line.startsWith(name + ": "))
            return line.mid(name.size() + 2).trimmed();
    }
    return {};
}

TEST(SmtpTransport, AMailGoesOutAfterStartTlsAndAuthWithTheRightEnvelopeAndHeaders)
{
    KORVAN_USE_STACK(env);
    FakeMailServer server(false);
    if (!server.usable())
        GTEST_SKIP() << "the openssl tool could not make a test certificate";
    SecondGateway gateway(env, server.settings("starttls"));
    ASSERT_TRUE(gateway.running());
    const TestTenant shop = StackAdmin(env).createTenant(QStringLiteral("smtp"));
    const QString to = uniqueEmail(QStringLiteral("smtp-customer"));
    // A line of the text starting with a dot must arrive as written, not end the DATA early.
    const QString text = QStringLiteral("Passa a ritirarlo.\n.\n.fine");
    const Reply reply = sendEmail(*gateway.env(), shop.user.accessToken,
                                  QJsonObject{{"to", to}, {"subject", "Il tuo ordine è arrivato"}, {"text", text}});
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    EXPECT_TRUE(reply.object().value("success").toBool());
    EXPECT_TRUE(reply.object().value("messageId").toString().startsWith(QStringLiteral("outbox-")));

    // The function answers once the server has taken the mail; its goodbye may reach the server a moment later.
    EXPECT_TRUE(korvan::testing::waitUntil([&server] { return server.commands().contains("QUIT encrypted"); },
                                           std::chrono::seconds(5)));
    const QList<QByteArray> commands = server.commands();
    // EHLO comes twice because a client has to ask again after STARTTLS, and only the encrypted
    // answer offers AUTH. The exact list also fails on an extra or repeated command.
    EXPECT_EQ(commands, (QList<QByteArray>{"EHLO plain", "STARTTLS plain", "EHLO encrypted", "AUTH encrypted",
                                           "MAIL encrypted", "RCPT encrypted", "DATA encrypted", "QUIT encrypted"}));
    const QList<FakeMailServer::Delivery> got = server.deliveries();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.first().from, "<negozio@example.it>");
    EXPECT_EQ(got.first().to, "<" + to.toUtf8() + ">");
    const QByteArray &data = got.first().data;
    EXPECT_EQ(header(data, "From"), "<negozio@example.it>");
    EXPECT_EQ(header(data, "To"), "<" + to.toUtf8() + ">");
    const QByteArray subject = QStringLiteral("Il tuo ordine è arrivato").toUtf8();
    // The "è" is not ASCII, so the whole subject travels as one Base64 encoded word.
    EXPECT_EQ(header(data, "Subject"), "=?UTF-8?B?" + subject.toBase64() + "?=");
    // The first empty line ends the headers. The 4 skips its "\r\n\r\n".
    const QByteArray body = data.mid(data.indexOf("\r\n\r\n") + 4);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(body)), text);
    // The outbox still keeps the mail for the developer.
    const std::optional<OutboxMessage> stored = lastMessageTo(env, to);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->subject, QStringLiteral("Il tuo ordine è arrivato"));
}

TEST(SmtpTransport, TlsFromTheFirstByteSendsTheSameWay)
{
    KORVAN_USE_STACK(env);
    FakeMailServer server(true);
    if (!server.usable())
        GTEST_SKIP() << "the openssl tool could not make a test certificate";
    SecondGateway gateway(env, server.settings("tls"));
    ASSERT_TRUE(gateway.running());
    const TestTenant shop = StackAdmin(env).createTenant(QStringLiteral("smtp-tls"));
    const Reply reply = sendEmail(
        *gateway.env(), shop.user.accessToken,
        QJsonObject{{"to", uniqueEmail(QStringLiteral("smtp-tls"))}, {"subject", "Ordine"}, {"html", "<p>Pronto</p>"}});
    EXPECT_EQ(reply.status, 200) << reply.body.constData();
    // An encrypted first command shows that no plain EHLO or STARTTLS went before it.
    EXPECT_EQ(server.commands().value(0), "EHLO encrypted");
    ASSERT_EQ(server.deliveries().size(), 1);
    EXPECT_TRUE(server.deliveries().first().data.contains("Content-Type: text/html; charset=UTF-8"));
}

TEST(SmtpTransport, ARefusedLoginOrAnInjectedHeaderIsTheFunctionsErrorWithoutThePassword)
{
    KORVAN_USE_STACK(env);
    FakeMailServer server(false);
    if (!server.usable())
        GTEST_SKIP() << "the openssl tool could not make a test certificate";
    // Only the password differs, so the dialogue runs normally up to the login.
    QHash<QString, QString> wrongPassword = server.settings("starttls");
    wrongPassword.insert(QStringLiteral("KORVAN_SMTP_PASSWORD"), QStringLiteral("not-the-password"));
    SecondGateway gateway(env, wrongPassword);
    ASSERT_TRUE(gateway.running());
    const TestTenant shop = StackAdmin(env).createTenant(QStringLiteral("smtp-refused"));
    const QString to = uniqueEmail(QStringLiteral("smtp-refused"));

    struct Case
    {
        QJsonObject mail;
        int status;
    };
    // The first mail is well formed and fails at the server's login, hence 502. The other two
    // carry a line break that would begin a new header or a new SMTP command, and are the caller's
    // mistake, hence 400.
    const Case cases[] = {
        {QJsonObject{{"to", to}, {"subject", "Ordine"}, {"text", "Pronto"}}, 502},
        {QJsonObject{{"to", to}, {"subject", "Ordine\r\nBcc: tutti@example.it"}, {"text", "Pronto"}}, 400},
        {QJsonObject{
             {"to", to + QStringLiteral(">\r\nRCPT TO:<altro@example.it")}, {"subject", "Ordine"}, {"text", "Pronto"}},
         400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mail.value("subject").toString().toStdString());
        const Reply reply = sendEmail(*gateway.env(), shop.user.accessToken, c.mail);
        EXPECT_EQ(reply.status, c.status);
        // The default of true makes a reply without the field fail as well.
        EXPECT_FALSE(reply.object().value("success").toBool(true));
        EXPECT_FALSE(reply.object().value("error").toString().isEmpty());
        EXPECT_FALSE(reply.body.contains("not-the-password"));
    }
    // Only the first mail reached the server, and it stopped at the refused login.
    EXPECT_EQ(server.commands().count("MAIL encrypted"), 0);
    // A mail that reached the server would have tried to log in, so a single AUTH shows that the
    // two 400 cases never got there.
    EXPECT_EQ(server.commands().count("AUTH encrypted"), 1);
    EXPECT_FALSE(gateway.log().contains("not-the-password"));
    // In the AUTH PLAIN text the password follows 9 bytes, which Base64 turns into exactly 12
    // characters. The password's own encoding therefore appears unchanged within the login line,
    // and this search would find a logged copy.
    EXPECT_FALSE(gateway.log().contains(QByteArray("not-the-password").toBase64()));
}

TEST(SmtpTransport, AServerWithAnUntrustedCertificateGetsNeitherThePasswordNorTheMail)
{
    KORVAN_USE_STACK(env);
    FakeMailServer server(false);
    if (!server.usable())
        GTEST_SKIP() << "the openssl tool could not make a test certificate";
    QHash<QString, QString> untrusted = server.settings("starttls");
    // Without the CA file nothing vouches for the self-signed certificate.
    untrusted.remove(QStringLiteral("KORVAN_SMTP_CA_FILE"));
    SecondGateway gateway(env, untrusted);
    ASSERT_TRUE(gateway.running());
    const TestTenant shop = StackAdmin(env).createTenant(QStringLiteral("smtp-untrusted"));
    const Reply reply = sendEmail(
        *gateway.env(), shop.user.accessToken,
        QJsonObject{{"to", uniqueEmail(QStringLiteral("smtp-untrusted"))}, {"subject", "Ordine"}, {"text", "Pronto"}});
    EXPECT_EQ(reply.status, 502);
    EXPECT_FALSE(reply.object().value("error").toString().isEmpty());
    // The dialogue ends at the handshake, so neither AUTH nor MAIL was ever sent.
    EXPECT_EQ(server.commands(), (QList<QByteArray>{"EHLO plain", "STARTTLS plain"}));
    EXPECT_TRUE(server.deliveries().isEmpty());
}

TEST(SmtpTransport, AServerThatNeverAnswersEndsInTheErrorAfterTheTimeOut)
{
    KORVAN_USE_STACK(env);
    QTcpServer silent;
    // The connection is accepted but the callback writes nothing, so the client waits in vain for
    // the greeting.
    LoopbackServerThread running(silent, [](QTcpSocket *) {});
    SecondGateway gateway(env, {{QStringLiteral("KORVAN_SMTP_HOST"), QStringLiteral("127.0.0.1")},
                                {QStringLiteral("KORVAN_SMTP_PORT"), QString::number(running.port())},
                                {QStringLiteral("KORVAN_SMTP_FROM"), QStringLiteral("negozio@example.it")},
                                {QStringLiteral("KORVAN_SMTP_TIMEOUT_SECONDS"), QStringLiteral("1")}});
    ASSERT_TRUE(gateway.running());
    const TestTenant shop = StackAdmin(env).createTenant(QStringLiteral("smtp-silent"));
    // Started after the gateway and the tenant are ready, so only the call itself is measured.
    QElapsedTimer clock;
    clock.start();
    const Reply reply = sendEmail(
        *gateway.env(), shop.user.accessToken,
        QJsonObject{{"to", uniqueEmail(QStringLiteral("smtp-silent"))}, {"subject", "Ordine"}, {"text", "Pronto"}});
    EXPECT_EQ(reply.status, 502);
    EXPECT_FALSE(reply.object().value("error").toString().isEmpty());
    // Leaves ample room above the time-out of 1 second, yet still fails if the call waits much
    // longer.
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(SmtpTransport, AnUnencryptedSetupStopsTheGatewayWithItsReason)
{
    KORVAN_USE_STACK(env);
    // The password is set so that the log check at the end has something to look for.
    SecondGateway gateway(env, {{QStringLiteral("KORVAN_SMTP_HOST"), QStringLiteral("127.0.0.1")},
                                {QStringLiteral("KORVAN_SMTP_FROM"), QStringLiteral("negozio@example.it")},
                                {QStringLiteral("KORVAN_SMTP_PASSWORD"), QString::fromUtf8(kPassword)},
                                {QStringLiteral("KORVAN_SMTP_SECURITY"), QStringLiteral("none")}});
    EXPECT_FALSE(gateway.running());
    EXPECT_TRUE(gateway.log().contains("KORVAN_SMTP_SECURITY must be starttls or tls"));
    EXPECT_FALSE(gateway.log().contains(kPassword));
}

} // namespace
