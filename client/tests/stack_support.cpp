/*
 * Lets tests use a locally started backend and skip when it cannot be used. findStack reads two
 * env files from one directory and then asks the gateway for /health; StackTest::SetUp turns its
 * failure reason into a skip, or keeps the facts that newClient and signUpNewUser build on. The
 * relay pairs each accepted loopback connection with a socket to the upstream host and copies
 * bytes both ways from signal handlers, so it moves data only while an event loop runs.
 */
#include "stack_support.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace supabase::test_support {

namespace {

// A file that cannot be opened gives an empty hash, just like an empty file, so callers have to
// judge by missing keys. A repeated key keeps its last value.
QHash<QString, QString> readEnvFile(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The index is -1 without an equals sign and 0 with an empty key; both are dropped along
        // with # lines.
        if (line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        // Only the first equals sign splits, so K=a=b gives the value a=b.
        QString value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
            value = value.mid(1, value.size() - 2);
        values.insert(line.left(equals).trimmed(), value);
    }
    return values;
}

QString stackDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("KORVAN_STACK_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString repo = QStringLiteral(KORVAN_CLIENT_REPO_DIR);
    const QString testStack = repo + QStringLiteral("/.stack-test");
    // The test stack wins only if its stack.env exists; an empty directory is not enough. The
    // fallback is returned unchecked, and findStack reports it when the facts are missing.
    return QFile::exists(testStack + QStringLiteral("/stack.env")) ? testStack : repo + QStringLiteral("/.stack");
}

} // namespace

// why must not be null, because every failure path writes through it; on success it is left
// untouched.
std::optional<StackFacts> findStack(QString *why)
{
    StackFacts facts;
    facts.stackDir = stackDirectory();
    const auto stackEnv = readEnvFile(facts.stackDir + QStringLiteral("/stack.env"));
    const auto secrets = readEnvFile(facts.stackDir + QStringLiteral("/secrets.env"));
    facts.url = QUrl(stackEnv.value(QStringLiteral("SUPABASE_URL")));
    facts.publishableKey = stackEnv.value(QStringLiteral("SUPABASE_PUBLISHABLE_KEY"));
    facts.serviceKey = secrets.value(QStringLiteral("SUPABASE_SERVICE_KEY"));
    // serviceKey is not checked here, so a stack without secrets.env is still accepted and leaves
    // that field empty.
    if (!facts.url.isValid() || facts.url.isEmpty() || facts.publishableKey.isEmpty()) {
        *why = QStringLiteral("no local stack facts in %1 (start it with scripts/stack.sh start)").arg(facts.stackDir);
        return std::nullopt;
    }
    HttpTransport transport(std::chrono::seconds(3));
    HttpRequest health;
    health.url = QUrl(facts.url.toString() + QStringLiteral("/health"));
    try {
        const HttpResponse response = runTask(transport.send(health));
        if (response.ok())
            return facts;
        *why = QStringLiteral("the gateway at %1 answers /health with %2").arg(facts.url.toString()).arg(response.status);
    } catch (const std::exception &error) {
        *why = QStringLiteral("the gateway at %1 is not reachable: %2").arg(facts.url.toString(), QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

TcpRelay::TcpRelay(QString upstreamHost, quint16 upstreamPort)
    : m_host(std::move(upstreamHost))
    , m_upstreamPort(upstreamPort)
{
    // No port is passed, so the system picks a free one, which port() then reports.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
}

void TcpRelay::accept()
{
    while (QTcpSocket *inner = m_server.nextPendingConnection()) {
        auto *outer = new QTcpSocket(this);
        inner->setParent(this);
        outer->connectToHost(m_host, m_upstreamPort);
        m_pairs.emplaceBack(inner, outer);
        // Client bytes wait in the inner socket's buffer until the upstream link is up.
        auto forward = [this, inner, outer] {
            if (outer->state() != QAbstractSocket::ConnectedState)
                return;
            // Read even while swallowing: those bytes are gone for good, not held back for when
            // swallowing ends.
            const QByteArray data = inner->readAll();
            if (!m_swallowing)
                outer->write(data);
        };
        // Bytes that came before the link was up may raise no further readyRead, so connected has
        // to run the same handler to flush them.
        connect(outer, &QTcpSocket::connected, this, forward);
        connect(inner, &QTcpSocket::readyRead, this, forward);
        connect(outer, &QTcpSocket::readyRead, this, [this, inner, outer] {
            const QByteArray data = outer->readAll();
            if (!m_swallowing)
                inner->write(data);
        });
        connect(inner, &QTcpSocket::disconnected, this, [outer] { outer->disconnectFromHost(); });
        connect(outer, &QTcpSocket::disconnected, this, [inner] { inner->disconnectFromHost(); });
    }
}

void TcpRelay::dropAll()
{
    for (const auto &[inner, outer] : std::as_const(m_pairs)) {
        // abort closes at once and discards unsent data, unlike disconnectFromHost. The
        // disconnected handlers it triggers do not touch m_pairs, so the iteration stays valid.
        inner->abort();
        outer->abort();
    }
    m_pairs.clear();
}

void StackTest::SetUp()
{
    QString why;
    const auto stack = findStack(&why);
    if (!stack)
        GTEST_SKIP() << why.toStdString();
    m_stack = *stack;
    // Thirteen characters of a UUID are its first two groups with the hyphen, such as
    // 1b9d6bcd-bbfd.
    m_runId = QUuid::createUuid().toString(QUuid::WithoutBraces).left(13);
}

std::unique_ptr<Client> StackTest::newClient(ClientOptions options, std::optional<QUrl> url) const
{
    // Replaces whatever timeout the caller put in options.
    options.requestTimeout = std::chrono::seconds(15);
    return std::make_unique<Client>(url.value_or(m_stack.url), m_stack.publishableKey, options);
}

Session StackTest::signUpNewUser(Client &client, QString *email) const
{
    const QString address = QStringLiteral("client-%1-%2@example.com")
                                .arg(m_runId, QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
    // Set before the request, so the caller knows the address even if sign-up throws.
    if (email)
        *email = address;
    const AuthResponse response = runTask(client.auth().signUp(address, password()));
    if (response.session)
        return *response.session;
    // Sign-up can succeed without returning a session; signing in with the same credentials then
    // supplies it.
    return runTask(client.auth().signInWithPassword(address, password()));
}

} // namespace supabase::test_support
