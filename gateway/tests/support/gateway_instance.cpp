/*
 * Starts a gateway process beside the running stack, opens superuser database sessions and sends
 * parallel HTTP requests over plain sockets. GatewayInstance and ParallelRequests both wait
 * through eventually, which runs the event loop between tries. The requests depend on that: start
 * only queues the connection and the bytes, and the socket signals that fill in the answers arrive
 * while the loop runs.
 */
#include "gateway_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <libpq-fe.h>

#include <algorithm>
#include <stdexcept>

namespace korvan::gateway::testing {

namespace {

// Listening on port 0 makes the system pick an unused port. The probe closes on return, which
// leaves the port for the gateway to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

GatewayInstance::GatewayInstance(const StackEnv &stack, const QHash<QString, QString> &settings)
{
    const quint16 port = freePort();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVAN_GATEWAY_PORT"), QString::number(port));
    // Settings go in last and replace inherited values of the same name. Leave KORVAN_GATEWAY_PORT
    // out of them, since env.url below keeps the probed port.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        environment.insert(it.key(), it.value());
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(QStringLiteral(KORVAN_GATEWAY_BINARY),
                    {QStringLiteral("--stack-dir"), stack.dir});
    if (!m_process.waitForStarted(5000))
        return;
    StackEnv env = stack;
    env.url = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // m_env is filled in only after a 200 from /health, so an env() with a value means the gateway
    // has answered.
    const bool up = eventually([&env] { return send("GET", env.url + QStringLiteral("/health")).status == 200; }, 10000);
    if (up)
        m_env = env;
}

GatewayInstance::~GatewayInstance()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    // Waits for the killed process to end before QProcess is destroyed; after a normal exit it
    // returns at once.
    m_process.waitForFinished(2000);
}

SuperuserSession::SuperuserSession(const StackEnv &stack)
{
    // libpq takes a host that starts with a slash as the directory of a unix socket, so stack.dir
    // must be absolute. The port still counts, as it is part of the socket's file name.
    const QByteArray conninfo = "host=" + QDir(stack.dir).filePath(QStringLiteral("run")).toUtf8()
                                + " port=" + QByteArray::number(stack.pgPort) + " user=postgres dbname=korvan";
    // A failed attempt also yields a connection object, which isOpen tells apart and PQfinish must
    // free.
    m_conn = PQconnectdb(conninfo.constData());
}

SuperuserSession::~SuperuserSession()
{
    PQfinish(m_conn);
}

bool SuperuserSession::isOpen() const
{
    return PQstatus(m_conn) == CONNECTION_OK;
}

QList<QStringList> SuperuserSession::query(const QByteArray &sql)
{
    PGresult *result = PQexec(m_conn, sql.constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        // The message belongs to the result, so it is copied before PQclear frees it.
        const std::string message = PQresultErrorMessage(result);
        PQclear(result);
        throw std::runtime_error(message);
    }
    QList<QStringList> rows;
    // A statement that returns no rows, such as an update, gives an empty list. An SQL null
    // becomes an empty string.
    for (int row = 0; row < PQntuples(result); ++row) {
        QStringList values;
        for (int column = 0; column < PQnfields(result); ++column)
            values.append(QString::fromUtf8(PQgetvalue(result, row, column)));
        rows.append(values);
    }
    PQclear(result);
    return rows;
}

ParallelRequests::~ParallelRequests() = default;

int ParallelRequests::start(const QByteArray &method, const QString &url, const Headers &headers, const QByteArray &body)
{
    const QUrl target(url);
    auto call = std::make_unique<Call>();
    // The lambdas keep this pointer. It stays valid when m_calls grows, because the vector moves
    // the unique_ptr and not the Call.
    Call *raw = call.get();
    call->socket = std::make_unique<QTcpSocket>();
    QByteArray request = method + ' ' + target.path(QUrl::FullyEncoded).toUtf8();
    if (target.hasQuery())
        request += '?' + target.query(QUrl::FullyEncoded).toUtf8();
    // With Connection: close the end of the connection marks the end of the answer, so finish
    // needs no length and takes all that follows the head as the body.
    request += " HTTP/1.1\r\nHost: " + target.host().toUtf8() + "\r\nConnection: close\r\nContent-Length: "
               + QByteArray::number(body.size()) + "\r\n";
    for (const auto &[name, value] : headers)
        request += name + ": " + value + "\r\n";
    request += "\r\n" + body;
    // An error and the disconnect after it can both call this; the done flag lets only the first
    // one count. An answer without a complete head still ends the call, with status 0. In
    // "HTTP/1.1 200 OK" the code is the three characters from index 9.
    const auto finish = [raw] {
        if (raw->done)
            return;
        raw->done = true;
        raw->received += raw->socket->readAll();
        raw->answer.elapsedMs = raw->clock.elapsed();
        const qsizetype headerEnd = raw->received.indexOf("\r\n\r\n");
        if (raw->received.startsWith("HTTP/1.1 ") && headerEnd > 0) {
            raw->answer.status = raw->received.mid(9, 3).toInt();
            raw->answer.body = raw->received.mid(headerEnd + 4);
        }
    };
    QObject::connect(raw->socket.get(), &QTcpSocket::readyRead, raw->socket.get(),
                     [raw] { raw->received += raw->socket->readAll(); });
    QObject::connect(raw->socket.get(), &QTcpSocket::disconnected, raw->socket.get(), finish);
    QObject::connect(raw->socket.get(), &QTcpSocket::errorOccurred, raw->socket.get(), finish);
    call->clock.start();
    // Returns before the connection is made, and the socket buffers the request until then. The
    // URL must name its port, since port() gives -1 without one.
    call->socket->connectToHost(target.host(), quint16(target.port()));
    call->socket->write(request);
    m_calls.push_back(std::move(call));
    return int(m_calls.size()) - 1;
}

void ParallelRequests::hangUp(int index)
{
    Call &call = *m_calls.at(index);
    // Set before abort, which can emit disconnected at once: finish then returns early and an
    // unanswered call keeps status 0 and elapsedMs -1.
    call.done = true;
    call.socket->abort();
}

void ParallelRequests::waitAll(int timeoutMs)
{
    // With no calls the condition holds at once. Running out of time is not reported; a call still
    // open then has status 0.
    eventually(
        [this] { return std::all_of(m_calls.begin(), m_calls.end(), [](const auto &call) { return call->done; }); },
        timeoutMs);
}

bool eventually(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Tried before the clock is checked, so the condition runs at least once even with a
        // timeout of 0. A slow condition can take the whole beyond timeoutMs.
        if (condition())
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace korvan::gateway::testing
