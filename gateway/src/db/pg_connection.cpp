#include "db/pg_connection.h"

#include "db/socket_ready.h"

#include <libpq-fe.h>

#include <stdexcept>

namespace korvan::gateway {

namespace {

struct ParamArrays {
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
};

ParamArrays paramArrays(const PgStatement &statement)
{
    ParamArrays arrays;
    for (const auto &param : statement.params) {
        arrays.values.push_back(param ? param->constData() : nullptr);
        arrays.lengths.push_back(param ? int(param->size()) : 0);
        arrays.formats.push_back(0);
    }
    return arrays;
}

bool send(PGconn *conn, const PgStatement &statement)
{
    const ParamArrays arrays = paramArrays(statement);
    return PQsendQueryParams(conn, statement.sql.constData(), int(statement.params.size()), nullptr,
                             arrays.values.data(), arrays.lengths.data(), arrays.formats.data(), 0)
           == 1;
}

} // namespace

PgConnection::PgConnection(const QByteArray &conninfo, QObject *parent)
    : QObject(parent)
    , m_conn(PQconnectdb(conninfo.constData()))
{
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(m_conn);
        PQfinish(m_conn);
        m_conn = nullptr;
        throw std::runtime_error("database connection failed: " + message);
    }
    PQsetnonblocking(m_conn, 1);
    m_readable = std::make_unique<QSocketNotifier>(PQsocket(m_conn), QSocketNotifier::Read);
    m_writable = std::make_unique<QSocketNotifier>(PQsocket(m_conn), QSocketNotifier::Write);
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
}

PgConnection::~PgConnection()
{
    m_readable.reset();
    m_writable.reset();
    if (m_conn)
        PQfinish(m_conn);
}

bool PgConnection::isBroken() const
{
    return !m_conn || PQstatus(m_conn) != CONNECTION_OK;
}

bool PgConnection::isIdleOutsideTransaction() const
{
    return !isBroken() && PQtransactionStatus(m_conn) == PQTRANS_IDLE;
}

PgError PgConnection::connectionError() const
{
    return {"08006", m_conn ? QByteArray(PQerrorMessage(m_conn)).trimmed() : QByteArray("no connection"), {}, {}};
}

void PgConnection::watchNotifications()
{
    m_watching = true;
    connect(m_readable.get(), &QSocketNotifier::activated, this, [this] {
        if (!m_busy)
            drainNotifications();
    });
    m_readable->setEnabled(true);
}

void PgConnection::drainNotifications()
{
    if (PQconsumeInput(m_conn) == 0) {
        m_readable->setEnabled(false);
        return;
    }
    while (PGnotify *notify = PQnotifies(m_conn)) {
        const QByteArray channel(notify->relname);
        const QByteArray payload(notify->extra);
        PQfreemem(notify);
        Q_EMIT notification(channel, payload);
    }
}

QCoro::Task<> PgConnection::waitReadable()
{
    m_readable->setEnabled(true);
    SocketReady readable(m_readable.get());
    co_await readable;
    if (!m_watching)
        m_readable->setEnabled(false);
}

QCoro::Task<bool> PgConnection::flush()
{
    for (;;) {
        const int state = PQflush(m_conn);
        if (state == 0)
            co_return true;
        if (state < 0)
            co_return false;
        m_writable->setEnabled(true);
        SocketReady writable(m_writable.get());
        co_await writable;
        m_writable->setEnabled(false);
    }
}

QCoro::Task<bool> PgConnection::readUntilIdle(std::vector<PgResult> &results, int expectedSyncs)
{
    // Outside pipeline mode a NULL result ends the one statement; in pipeline mode NULL ends each statement
    // and a PIPELINE_SYNC result ends the batch.
    const bool pipelined = expectedSyncs > 0;
    int syncs = 0;
    for (;;) {
        if (PQconsumeInput(m_conn) == 0)
            co_return false;
        while (PQisBusy(m_conn) == 0) {
            PGresult *result = PQgetResult(m_conn);
            if (!result) {
                if (!pipelined)
                    co_return true;
                continue;
            }
            if (PQresultStatus(result) == PGRES_PIPELINE_SYNC) {
                PQclear(result);
                if (++syncs == expectedSyncs)
                    co_return true;
                continue;
            }
            results.emplace_back(result);
        }
        co_await waitReadable();
    }
}

QCoro::Task<PgResult> PgConnection::exec(PgStatement statement)
{
    if (isBroken())
        co_return PgResult::failure(connectionError());
    m_busy = true;
    std::vector<PgResult> results;
    const bool sent = send(m_conn, statement) && co_await flush() && co_await readUntilIdle(results, 0);
    m_busy = false;
    if (m_watching)
        drainNotifications();
    if (!sent)
        co_return PgResult::failure(connectionError());
    // A statement yields one result; keep the last in case of a multi-result reply.
    co_return results.empty() ? PgResult::failure(connectionError()) : results.back();
}

QCoro::Task<std::vector<PgResult>> PgConnection::pipeline(std::vector<PgStatement> statements)
{
    std::vector<PgResult> results;
    if (isBroken()) {
        results.assign(statements.size(), PgResult::failure(connectionError()));
        co_return results;
    }
    m_busy = true;
    bool ok = PQenterPipelineMode(m_conn) == 1;
    for (const PgStatement &statement : statements)
        ok = ok && send(m_conn, statement);
    ok = ok && PQpipelineSync(m_conn) == 1;
    ok = ok && co_await flush();
    ok = ok && co_await readUntilIdle(results, 1);
    PQexitPipelineMode(m_conn);
    m_busy = false;
    if (!ok || results.size() != statements.size()) {
        const PgError error = connectionError();
        results.resize(statements.size(), PgResult::failure(error));
    }
    co_return results;
}

} // namespace korvan::gateway
