#include "db/pg_connection.h"

#include "common/log_text.h"
#include "db/db_unavailable.h"
#include "db/socket_ready.h"

#include <libpq-fe.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

#include <thread>

namespace korvan::gateway {

namespace {

// What callers see when a statement did not finish; the texts are PostgreSQL's own for the same outcomes.
const PgError kTimedOut{"57014", "canceling statement due to statement timeout", {}, {}};
const PgError kClientGone{"57014", "canceling statement due to user request", {}, {}};
const PgError kConnectionLost{"08006", "database connection lost", {}, {}};
// The commit was sent and the server did not say how the work ended, not even after the cancel.
const PgError kOutcomeUnknown{"08007",
                              "transaction resolution unknown",
                              "the commit was sent but the database neither confirmed nor refused it in time",
                              {}};
// How long work that may be committing gets, after the deadline and its cancel, to say how it ended. A server
// that runs at all answers a cancel within milliseconds; one that does not would only be waited on in vain.
constexpr std::chrono::milliseconds kSettleWait{2000};
// Statements kept prepared on one connection: enough for every kind of request a program sends in turn, few
// enough that the server's memory for their plans stays small.
constexpr qsizetype kMaxPreparedStatements = 128;

// PostgreSQL's own refusal of a NUL in text. A parameter travels as a C string, which would end at the NUL and
// leave whatever follows unread, so one holding a NUL is refused here, before anything is sent, in the words the
// server uses for the same fault; the connection stays as good as it was.
const PgError kNulInText{
    "22021", "invalid byte sequence for encoding \"UTF8\": 0x00", "A value holds a NUL, which text cannot hold.", {}};

bool holdsNulParameter(const PgStatement &statement)
{
    return std::any_of(statement.params.begin(), statement.params.end(),
                       [](const std::optional<QByteArray> &param) { return param && param->contains('\0'); });
}

// Every parameter goes as text, which the server reads as the type the statement gives it.
std::vector<const char *> paramValues(const PgStatement &statement)
{
    std::vector<const char *> values;
    for (const auto &param : statement.params)
        values.push_back(param ? param->constData() : nullptr);
    return values;
}

bool sendUnnamed(PGconn *conn, const PgStatement &statement)
{
    const std::vector<const char *> values = paramValues(statement);
    return PQsendQueryParams(conn, statement.sql.constData(), int(statement.params.size()), nullptr, values.data(),
                             nullptr, nullptr, 0) == 1;
}

// PQcancel blocks until the server has taken the request, so it runs on a short-lived thread of its own and
// the event loop goes on serving meanwhile.
void cancelOnServer(PGconn *conn)
{
    PGcancel *cancel = PQgetCancel(conn);
    if (!cancel)
        return;
    std::thread([cancel] {
        char error[256] = {};
        if (PQcancel(cancel, error, sizeof error) == 0)
            logFault("cancel request failed", error);
        PQfreeCancel(cancel);
    }).detach();
}

// libpq's own processor prints every notice whole, and a notice can quote what a client sent (an identifier
// PostgreSQL shortens, quoted in full): through this one it reaches the log clipped, on one line.
void logNotice(void *, const char *message)
{
    logFault("database notice", message);
}

} // namespace

PgConnection::PgConnection(pg_conn *conn) : m_conn(conn)
{
    PQsetNoticeProcessor(m_conn, logNotice, nullptr);
    m_deadlineTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this, [this] {
        if (m_stop)
            m_stop->raise();
    });
}

QCoro::Task<std::unique_ptr<PgConnection>> PgConnection::open(QByteArray conninfo, QDeadlineTimer deadline)
{
    PGconn *conn = PQconnectStart(conninfo.constData());
    if (!conn) {
        logFault("cannot connect", "out of memory");
        throw DbUnavailable(DbUnavailable::Reason::ConnectFailed);
    }
    std::unique_ptr<PgConnection> connection(new PgConnection(conn));
    StopSignal late;
    QTimer lateTimer;
    lateTimer.setSingleShot(true);
    QObject::connect(&lateTimer, &QTimer::timeout, &late, &StopSignal::raise);
    if (!deadline.isForever())
        lateTimer.start(std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime())));
    PostgresPollingStatusType state = PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED) {
            logFault("cannot connect", PQerrorMessage(conn));
            throw DbUnavailable(DbUnavailable::Reason::ConnectFailed);
        }
        // libpq may move to another socket between steps, so each step watches the current one.
        const NotifierPtr notifier(new QSocketNotifier(
            PQsocket(conn), state == PGRES_POLLING_READING ? QSocketNotifier::Read : QSocketNotifier::Write));
        SocketReady ready(notifier.get(), &late);
        if (!co_await ready) {
            logFault("cannot connect", "the server did not answer in time");
            throw DbUnavailable(DbUnavailable::Reason::ConnectFailed);
        }
        state = PQconnectPoll(conn);
    }
    connection->watchSocket();
    co_return connection;
}

void PgConnection::watchSocket()
{
    PQsetnonblocking(m_conn, 1);
    m_readable.reset(new QSocketNotifier(PQsocket(m_conn), QSocketNotifier::Read));
    m_writable.reset(new QSocketNotifier(PQsocket(m_conn), QSocketNotifier::Write));
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
}

PgConnection::~PgConnection()
{
    close();
}

void PgConnection::close()
{
    m_readable.reset();
    m_writable.reset();
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}

bool PgConnection::isBroken() const
{
    return !m_conn || PQstatus(m_conn) != CONNECTION_OK;
}

bool PgConnection::isIdleOutsideTransaction() const
{
    return !isBroken() && PQtransactionStatus(m_conn) == PQTRANS_IDLE;
}

void PgConnection::refreshStatus()
{
    if (!m_conn || m_busy || m_watching)
        return;
    // An idle connection has nothing to read; anything there is the server's farewell (a FATAL message
    // before it closes, or the close itself), which libpq would notice only at the next statement.
    pollfd socket{PQsocket(m_conn), POLLIN, 0};
    if (::poll(&socket, 1, 0) != 0) {
        PQconsumeInput(m_conn);
        m_closedBecause = kConnectionLost;
        close();
    }
}

void PgConnection::setLimits(QDeadlineTimer deadline, std::shared_ptr<const StopSignal> hangUp)
{
    QObject::disconnect(m_hangUpWatch);
    m_deadlineTimer.stop();
    m_deadline = deadline;
    m_hangUp = std::move(hangUp);
    m_stop = m_deadline.isForever() && !m_hangUp ? nullptr : std::make_unique<StopSignal>();
    if (m_hangUp)
        m_hangUpWatch = connect(m_hangUp.get(), &StopSignal::raised, m_stop.get(), &StopSignal::raise);
    if (!m_deadline.isForever())
        m_deadlineTimer.start(std::chrono::milliseconds(qMax<qint64>(0, m_deadline.remainingTime())));
}

bool PgConnection::pastLimits() const
{
    return (m_stop && m_stop->isRaised()) || (!m_deadline.isForever() && m_deadline.hasExpired()) ||
           (m_hangUp && m_hangUp->isRaised());
}

PgError PgConnection::limitReached() const
{
    return m_hangUp && m_hangUp->isRaised() ? kClientGone : kTimedOut;
}

PgError PgConnection::refuse()
{
    if (isBroken())
        return failure();
    // Nothing is sent past the limits. An idle connection stays good for the next lease; one inside a
    // transaction is closed, since nobody is left to end that transaction.
    const PgError reason = limitReached();
    if (!isIdleOutsideTransaction()) {
        m_closedBecause = reason;
        close();
    }
    return reason;
}

void PgConnection::interrupt(bool unsent)
{
    m_closedBecause = limitReached();
    if (m_conn) {
        // Closing alone would leave the backend running the statement until it next talks to us.
        cancelOnServer(m_conn);
        // libpq would try to send the rest of the batch on closing; its end is a Sync or a COMMIT, which must
        // never reach a server that the caller is told did not store the work.
        if (unsent)
            ::shutdown(PQsocket(m_conn), SHUT_WR);
    }
    close();
}

PgError PgConnection::failure()
{
    if (!m_closedBecause) {
        if (m_conn)
            logFault("database connection lost", PQerrorMessage(m_conn));
        m_closedBecause = kConnectionLost;
    }
    close();
    return *m_closedBecause;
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
    if (!m_conn || !m_readable)
        return;
    if (PQconsumeInput(m_conn) == 0 || PQstatus(m_conn) != CONNECTION_OK) {
        // Not closed here: this may run inside the notifier's own signal. The owner drops the connection.
        if (m_readable->isEnabled()) {
            m_readable->setEnabled(false);
            logFault("listening connection lost", PQerrorMessage(m_conn));
            Q_EMIT lost();
        }
        return;
    }
    while (PGnotify *notify = PQnotifies(m_conn)) {
        const QByteArray channel(notify->relname);
        const QByteArray payload(notify->extra);
        PQfreemem(notify);
        Q_EMIT notification(channel, payload);
    }
}

QCoro::Task<bool> PgConnection::waitFor(QSocketNotifier *notifier)
{
    notifier->setEnabled(true);
    SocketReady ready(notifier, m_stop.get());
    const bool arrived = co_await ready;
    if (notifier != m_readable.get() || !m_watching)
        notifier->setEnabled(false);
    co_return arrived;
}

QCoro::Task<PgConnection::Outcome> PgConnection::flush()
{
    for (;;) {
        const int state = PQflush(m_conn);
        if (state == 0)
            co_return Outcome::Done;
        if (state < 0)
            co_return Outcome::Lost;
        if (!co_await waitFor(m_writable.get()))
            co_return Outcome::Unsent;
    }
}

QCoro::Task<PgConnection::Outcome> PgConnection::readUntilIdle(std::vector<PgResult> &results, int expectedSyncs)
{
    // Outside pipeline mode a NULL result ends the one statement; in pipeline mode NULL ends each statement
    // and a PIPELINE_SYNC result ends the batch.
    const bool pipelined = expectedSyncs > 0;
    int syncs = 0;
    // Results libpq already holds come first; the socket is read only once it has signalled data. Reading it
    // right after sending would almost always find nothing yet and cost a system call per request for nothing.
    for (;;) {
        while (PQisBusy(m_conn) == 0) {
            PGresult *result = PQgetResult(m_conn);
            if (!result) {
                if (!pipelined)
                    co_return Outcome::Done;
                continue;
            }
            if (PQresultStatus(result) == PGRES_PIPELINE_SYNC) {
                PQclear(result);
                if (++syncs == expectedSyncs)
                    co_return Outcome::Done;
                continue;
            }
            results.emplace_back(result);
        }
        if (!co_await waitFor(m_readable.get()))
            co_return Outcome::Interrupted;
        if (PQconsumeInput(m_conn) == 0)
            co_return Outcome::Lost;
    }
}

QCoro::Task<PgConnection::Outcome> PgConnection::receive(std::vector<PgResult> &results, int expectedSyncs,
                                                         Commits commits)
{
    Outcome outcome = co_await flush();
    if (outcome == Outcome::Done)
        outcome = co_await readUntilIdle(results, expectedSyncs);
    if (outcome != Outcome::Interrupted || commits == Commits::No || (m_hangUp && m_hangUp->isRaised()))
        co_return outcome;
    co_return co_await settle(results, expectedSyncs);
}

QCoro::Task<PgConnection::Outcome> PgConnection::settle(std::vector<PgResult> &results, int expectedSyncs)
{
    // The whole batch, its commit included, is with the server, which may be committing it right now, or may
    // not have read it yet and then ignore a cancel that finds it idle. Only its answer tells: a statement
    // cancelled or failed means nothing was stored, a complete success means the commit happened.
    cancelOnServer(m_conn);
    setLimits(QDeadlineTimer(kSettleWait), m_hangUp);
    const Outcome outcome = co_await readUntilIdle(results, expectedSyncs);
    co_return outcome == Outcome::Done ? Outcome::Settled : Outcome::Unsettled;
}

bool PgConnection::conclude(Outcome outcome, std::vector<PgResult> &results)
{
    switch (outcome) {
    case Outcome::Done:
        return true;
    case Outcome::Lost:
        return false;
    case Outcome::Interrupted:
    case Outcome::Unsent:
        interrupt(outcome == Outcome::Unsent);
        return false;
    case Outcome::Settled:
        // The statement our cancel stopped reads as the time-out it was. The cancel may also still be on its way,
        // and must not meet the next lease's statement, so the connection goes.
        for (PgResult &result : results) {
            if (result.error().sqlstate == kTimedOut.sqlstate)
                result = PgResult::failure(limitReached());
        }
        m_closedBecause = limitReached();
        close();
        return true;
    case Outcome::Unsettled: {
        // A failure already received ended the transaction before its commit; otherwise the answers so far
        // say nothing about the commit, which may or may not have happened.
        const bool failed =
            std::any_of(results.begin(), results.end(), [](const PgResult &result) { return !result.ok(); });
        m_closedBecause = failed ? limitReached() : kOutcomeUnknown;
        results.clear();
        close();
        return false;
    }
    }
    return false;
}

QCoro::Task<PgResult> PgConnection::exec(PgStatement statement, Commits commits)
{
    if (holdsNulParameter(statement))
        co_return PgResult::failure(kNulInText);
    if (isBroken() || pastLimits())
        co_return PgResult::failure(refuse());
    m_busy = true;
    std::vector<PgResult> results;
    const Outcome outcome = sendUnnamed(m_conn, statement) ? co_await receive(results, 0, commits) : Outcome::Lost;
    m_busy = false;
    if (!conclude(outcome, results))
        co_return PgResult::failure(failure());
    if (m_watching)
        drainNotifications();
    // A statement yields one result; keep the last in case of a multi-result reply.
    co_return results.empty() ? PgResult::failure(failure()) : results.back();
}

std::optional<std::vector<PgConnection::Sent>> PgConnection::send(const std::vector<PgStatement> &statements)
{
    std::vector<Sent> sent;
    const qsizetype unprepared =
        std::count_if(statements.begin(), statements.end(), [this](const PgStatement &statement) {
            return statement.reusable && !m_prepared.contains(statement.sql);
        });
    if (m_prepared.size() + unprepared > kMaxPreparedStatements) {
        // Request texts vary without end; past the bound the connection starts its set afresh. Sent first, so no
        // earlier failure of the batch makes the server skip it; names are never reused, so nothing is mistaken.
        if (PQsendQueryParams(m_conn, "DEALLOCATE ALL", 0, nullptr, nullptr, nullptr, nullptr, 0) != 1)
            return std::nullopt;
        m_prepared.clear();
        sent.push_back({Sent::Kind::Housekeeping});
    }
    for (const PgStatement &statement : statements) {
        if (!statement.reusable) {
            if (!sendUnnamed(m_conn, statement))
                return std::nullopt;
            sent.push_back({});
            continue;
        }
        QByteArray name = m_prepared.value(statement.sql);
        if (name.isEmpty()) {
            name = "korvan_" + QByteArray::number(++m_preparedCount);
            if (PQsendPrepare(m_conn, name.constData(), statement.sql.constData(), int(statement.params.size()),
                              nullptr) != 1)
                return std::nullopt;
            sent.push_back({Sent::Kind::Preparation, statement.sql, name});
        }
        const std::vector<const char *> values = paramValues(statement);
        if (PQsendQueryPrepared(m_conn, name.constData(), int(statement.params.size()), values.data(), nullptr, nullptr,
                                0) != 1)
            return std::nullopt;
        sent.push_back({Sent::Kind::Own, statement.sql});
    }
    return sent;
}

std::vector<PgResult> PgConnection::keepOwnResults(std::vector<PgResult> results, const std::vector<Sent> &sent)
{
    std::vector<PgResult> own;
    std::optional<PgError> preparationFailed;
    for (size_t i = 0; i < results.size() && i < sent.size(); ++i) {
        if (sent[i].kind == Sent::Kind::Housekeeping)
            continue;
        if (sent[i].kind == Sent::Kind::Preparation) {
            if (results[i].ok())
                m_prepared.insert(sent[i].sql, sent[i].name);
            else
                preparationFailed = results[i].error();
            continue;
        }
        // The statement was skipped because its preparation failed: the preparation's error is the real one.
        if (preparationFailed && !results[i].ok())
            own.push_back(PgResult::failure(*std::exchange(preparationFailed, std::nullopt)));
        else
            own.push_back(std::move(results[i]));
        // A table or function changed under a prepared statement so that its result's shape differs: the
        // server refuses it from now on, so the next request prepares it anew.
        if (!own.back().ok() && own.back().error().sqlstate == "0A000" && !sent[i].sql.isEmpty())
            m_prepared.remove(sent[i].sql);
    }
    // An error past the last statement is the implicit commit's at the Sync (a deferred constraint): the
    // batch did not take effect, which its last statement reports.
    if (results.size() > sent.size() && !results.back().ok() && !own.empty())
        own.back() = PgResult::failure(results.back().error());
    return own;
}

QCoro::Task<std::vector<PgResult>> PgConnection::pipeline(std::vector<PgStatement> statements, Commits commits)
{
    std::vector<PgResult> results;
    // Nothing of a batch runs when one of its statements could not be sent whole.
    if (std::any_of(statements.begin(), statements.end(), holdsNulParameter)) {
        results.assign(statements.size(), PgResult::failure(kNulInText));
        co_return results;
    }
    if (isBroken() || pastLimits()) {
        results.assign(statements.size(), PgResult::failure(refuse()));
        co_return results;
    }
    m_busy = true;
    Outcome outcome = Outcome::Lost;
    std::optional<std::vector<Sent>> sent;
    if (PQenterPipelineMode(m_conn) == 1) {
        sent = send(statements);
        if (sent && PQpipelineSync(m_conn) == 1)
            outcome = co_await receive(results, 1, commits);
    }
    m_busy = false;
    if (outcome == Outcome::Done)
        PQexitPipelineMode(m_conn);
    const bool answered = conclude(outcome, results);
    results = sent ? keepOwnResults(std::move(results), *sent) : std::vector<PgResult>{};
    if (!answered || results.size() != statements.size()) {
        // Also when a send failed halfway: libpq's queue is then in an unknown state, so the connection is
        // closed rather than handed to the next request.
        results.resize(statements.size(), PgResult::failure(failure()));
    }
    co_return results;
}

} // namespace korvan::gateway
