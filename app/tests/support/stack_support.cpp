/*
 * Finds the local stack, prepares users and rows in it, and lets a plain synchronous test wait for
 * coroutines and conditions. reachableStack() merges two key=value files into the connection facts
 * and hands them out only once the gateway has answered, and StackAdmin builds its client from
 * those facts. Each StackAdmin request blocks in await(), which turns the event loop until the
 * task ends, so a Qt application object has to exist first. A failed task comes back to the caller
 * as the exception it raised.
 */
#include "stack_support.h"

#include <supabase/client.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QUuid>

#include <stdexcept>

namespace korvan::testing {

namespace {

// Each line is split at its first '=', so a value may hold more of them: "KEY=a=b" gives "a=b".
// For a key given twice the later line wins. A file that cannot be opened gives an empty result,
// which reachableStack() then treats as missing facts.
QHash<QString, QString> readKeyValues(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Above zero, not just found: a line starting with '=' has no key and is skipped along
        // with those that have no '='.
        if (equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)).trimmed(), QString::fromUtf8(line.mid(equals + 1)).trimmed());
    }
    return values;
}

// A variable that is set but empty counts as not set and gives the built-in folder.
QString stackDir()
{
    const QString fromEnvironment = qEnvironmentVariable("KORVAN_STACK_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(KORVAN_DEFAULT_STACK_DIR) : fromEnvironment;
}

// Speaks HTTP over a blocking socket, so it needs neither the client nor a turning event loop.
// Port 80 stands in when the URL names none.
bool answersHealth(const QUrl &url)
{
    QTcpSocket socket;
    socket.connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    if (!socket.waitForConnected(2000))
        return false;
    socket.write("GET /health HTTP/1.1\r\nHost: " + url.host().toLatin1() + "\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    // The answer may come in several pieces. "Connection: close" lets the server end the stream,
    // which ends this loop; a server that keeps it open costs one wait of two seconds after its
    // last bytes.
    while (socket.waitForReadyRead(2000))
        answer += socket.readAll();
    return answer.startsWith("HTTP/1.1 200") || answer.startsWith("HTTP/1.0 200");
}

} // namespace

std::optional<StackFacts> reachableStack()
{
    const QDir dir(stackDir());
    const auto stack = readKeyValues(dir.filePath(QStringLiteral("stack.env")));
    const auto secrets = readKeyValues(dir.filePath(QStringLiteral("secrets.env")));
    StackFacts facts{QUrl(stack.value(QStringLiteral("SUPABASE_URL"))), stack.value(QStringLiteral("SUPABASE_PUBLISHABLE_KEY")),
                     secrets.value(QStringLiteral("SUPABASE_SERVICE_KEY"))};
    // The health check comes last, so incomplete facts are turned down without touching the
    // network. The publishable key is not required here; only the sign-up in createUser() uses it.
    if (!facts.url.isValid() || facts.url.isEmpty() || facts.serviceKey.isEmpty() || !answersHealth(facts.url))
        return std::nullopt;
    return facts;
}

StackAdmin::StackAdmin(const StackFacts &facts)
    : m_facts(facts), m_client(std::make_shared<supabase::Client>(facts.url, facts.serviceKey))
{
}

StackAdmin::~StackAdmin() = default;

// None means only that the route does not exist (404 or 405), which lets createUser() try another
// one. Every other unsuccessful status throws, so a refused user is not mistaken for an absent
// service.
std::optional<QJsonObject> StackAdmin::postAuth(const QString &path, const QString &key, const QJsonObject &body)
{
    supabase::HttpRequest request;
    request.method = "POST";
    request.url = m_client->serviceUrl(QStringLiteral("auth"));
    request.url.setPath(request.url.path() + path);
    request.headers = {qMakePair(QByteArray("apikey"), key.toUtf8()),
                       qMakePair(QByteArray("Authorization"), "Bearer " + key.toUtf8()),
                       qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const supabase::HttpResponse response = await(m_client->transport().send(request));
    if (response.status == 404 || response.status == 405)
        return std::nullopt;
    if (!response.ok())
        throw std::runtime_error("creating a test user failed: " + response.body.toStdString());
    return QJsonDocument::fromJson(response.body).object();
}

// The sign-up is tried only when the admin route is absent; an admin route that refuses the user
// throws instead. An answer without an "id" gives an empty string, not none.
std::optional<QString> StackAdmin::createUser(const QString &email, const QString &password)
{
    const QJsonObject credentials{{"email", email}, {"password", password}};
    QJsonObject confirmed = credentials;
    confirmed.insert("email_confirm", true);
    std::optional<QJsonObject> answer = postAuth(QStringLiteral("/admin/users"), m_facts.serviceKey, confirmed);
    if (!answer)
        answer = postAuth(QStringLiteral("/signup"), m_facts.publishableKey, credentials);
    if (!answer)
        return std::nullopt;
    // A sign-up with a session carries the user inside it.
    const QJsonObject user = answer->contains("user") ? answer->value("user").toObject() : *answer;
    return user.value(QStringLiteral("id")).toString();
}

// Gives back the row as stored, with the columns the database filled in. An answer without a row
// becomes an empty object.
QJsonObject StackAdmin::insert(const QString &table, const QJsonObject &row)
{
    return await(m_client->from(table).insert(row).select().single().execute()).row().value_or(QJsonObject());
}

void StackAdmin::update(const QString &table, const QString &id, const QJsonObject &values)
{
    (void)await(m_client->from(table).update(values).eq(QStringLiteral("id"), id).execute());
}

QJsonArray StackAdmin::select(const QString &table, const QString &column, const QString &value)
{
    return await(m_client->from(table).select().eq(column, value).execute()).rows();
}

void await(QCoro::Task<> task)
{
    std::exception_ptr failure;
    // The closure must be a named local: the coroutine reaches task and failure through it, so it
    // has to outlive every suspension. Catching inside the runner makes it finish normally, which
    // is what lets waitFor() return; the exception is raised again afterwards.
    const auto runner = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::waitFor(runner());
    if (failure)
        std::rethrow_exception(failure);
}

QString uniqueEmail(const QString &prefix)
{
    // Id128 writes the UUID as bare hex digits, and the first 12 of them keep the address short.
    return QStringLiteral("%1-%2@korvan.test").arg(prefix, QUuid::createUuid().toString(QUuid::Id128).left(12));
}

// The condition is tested before the guard, so it runs at least once even with a guard of zero,
// and a condition that already holds wins over an expired deadline.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds guard)
{
    const QDeadlineTimer deadline(guard);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

} // namespace korvan::testing
