#pragma once

#include "common/stop_signal.h"
#include "db/pg_result.h"
#include "db/socket_ready.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

struct pg_conn;

namespace korvan::gateway {

// Whether the work sent ends by committing what it changed: a batch whose Sync commits its implicit transaction,
// or a COMMIT. Such work is not abandoned at the deadline once it has wholly reached the server, since only the
// server then knows whether it was stored.
enum class Commits { No, AtEnd };

// One libpq connection driven by the Qt event loop: statements are sent without blocking and their results
// awaited through socket notifiers, so a slow query never stalls other requests.
class PgConnection final : public QObject
{
    Q_OBJECT
public:
    // Connects without blocking the event loop; throws DbUnavailable when the server refuses or the deadline
    // passes first.
    static QCoro::Task<std::unique_ptr<PgConnection>> open(QByteArray conninfo, QDeadlineTimer deadline);
    ~PgConnection() override;

    [[nodiscard]] bool isBroken() const;
    [[nodiscard]] bool isIdleOutsideTransaction() const;
    // Reads what arrived while the connection sat idle, so that one the server closed shows as broken
    // before it is handed out.
    void refreshStatus();
    // Bounds the waits of the statements that follow: once the deadline passes or the client hangs up, the
    // running statement is cancelled on the server and this connection closed. Work that commits and reached
    // the server whole is first given a short while to say whether the cancel undid it; when it does not say,
    // its results report the outcome as unknown (SQLSTATE 08007).
    void setLimits(QDeadlineTimer deadline, std::shared_ptr<const StopSignal> hangUp);

    QCoro::Task<PgResult> exec(PgStatement statement, Commits commits = Commits::No);
    // Sends every statement in one round trip (libpq pipeline mode) and returns one result each. After the
    // first failure the rest come back as "skipped" failures, as the server skips them.
    QCoro::Task<std::vector<PgResult>> pipeline(std::vector<PgStatement> statements, Commits commits = Commits::No);

    // Keeps reading while idle so that LISTEN notifications arrive; for the one connection that listens.
    void watchNotifications();

Q_SIGNALS:
    void notification(const QByteArray &channel, const QByteArray &payload);
    // The server closed a watching connection (restart, terminated backend); nothing arrives on it any more.
    void lost();

private:
    // Settled: the server answered after the cancel, so its results tell what happened; Unsettled: it did not.
    // Unsent: the limits came before libpq had handed the whole batch over.
    enum class Outcome { Done, Lost, Interrupted, Unsent, Settled, Unsettled };
    // What each result of a batch answers; only the statements' own results are returned.
    struct Sent
    {
        enum class Kind { Own, Preparation, Housekeeping };
        Kind kind = Kind::Own;
        QByteArray sql;  // of a reusable statement, or of its preparation
        QByteArray name; // of a preparation
    };

    explicit PgConnection(pg_conn *conn);
    void watchSocket();
    [[nodiscard]] std::optional<std::vector<Sent>> send(const std::vector<PgStatement> &statements);
    [[nodiscard]] std::vector<PgResult> keepOwnResults(std::vector<PgResult> results, const std::vector<Sent> &sent);
    QCoro::Task<Outcome> flush();
    QCoro::Task<Outcome> readUntilIdle(std::vector<PgResult> &results, int expectedSyncs);
    QCoro::Task<Outcome> receive(std::vector<PgResult> &results, int expectedSyncs, Commits commits);
    QCoro::Task<Outcome> settle(std::vector<PgResult> &results, int expectedSyncs);
    // Leaves the connection as the outcome requires; true when the results are the server's whole answer.
    bool conclude(Outcome outcome, std::vector<PgResult> &results);
    QCoro::Task<bool> waitFor(QSocketNotifier *notifier);
    [[nodiscard]] bool pastLimits() const;
    [[nodiscard]] PgError limitReached() const;
    [[nodiscard]] PgError refuse();
    void interrupt(bool unsent);
    void close();
    void drainNotifications();
    [[nodiscard]] PgError failure();

    pg_conn *m_conn = nullptr;
    NotifierPtr m_readable;
    NotifierPtr m_writable;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    std::shared_ptr<const StopSignal> m_hangUp;
    // Raised at the deadline or when the client hangs up; one per lease, armed once rather than per wait.
    std::unique_ptr<StopSignal> m_stop;
    QTimer m_deadlineTimer;
    QMetaObject::Connection m_hangUpWatch;
    std::optional<PgError> m_closedBecause;
    QHash<QByteArray, QByteArray> m_prepared; // SQL text → statement name on this connection
    int m_preparedCount = 0;
    bool m_watching = false;
    bool m_busy = false;
};

} // namespace korvan::gateway
