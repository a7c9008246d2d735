#pragma once

#include "db/pg_result.h"

#include <QCoroTask>
#include <QObject>
#include <QSocketNotifier>

#include <memory>
#include <vector>

struct pg_conn;

namespace korvan::gateway {

// One libpq connection driven by the Qt event loop: statements are sent without blocking and their results
// awaited through socket notifiers, so a slow query never stalls other requests.
class PgConnection final : public QObject
{
    Q_OBJECT
public:
    // Connects synchronously (loopback, short timeout); throws std::runtime_error when the server refuses.
    explicit PgConnection(const QByteArray &conninfo, QObject *parent = nullptr);
    ~PgConnection() override;

    [[nodiscard]] bool isBroken() const;
    [[nodiscard]] bool isIdleOutsideTransaction() const;

    QCoro::Task<PgResult> exec(PgStatement statement);
    // Sends every statement in one round trip (libpq pipeline mode) and returns one result each. After the
    // first failure the rest come back as "skipped" failures, as the server skips them.
    QCoro::Task<std::vector<PgResult>> pipeline(std::vector<PgStatement> statements);

    // Keeps reading while idle so that LISTEN notifications arrive; for the one connection that listens.
    void watchNotifications();

Q_SIGNALS:
    void notification(const QByteArray &channel, const QByteArray &payload);

private:
    QCoro::Task<bool> flush();
    QCoro::Task<bool> readUntilIdle(std::vector<PgResult> &results, int expectedSyncs);
    QCoro::Task<> waitReadable();
    void drainNotifications();
    PgError connectionError() const;

    pg_conn *m_conn = nullptr;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    bool m_watching = false;
    bool m_busy = false;
};

} // namespace korvan::gateway
