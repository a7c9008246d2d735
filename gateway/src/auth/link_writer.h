#pragma once

#include "auth/auth_store.h"
#include "db/pg_pool.h"

#include <QCoroTask>
#include <QObject>

#include <deque>

namespace korvan::gateway::auth {

// A password link whose answer has gone, with its mail, waiting to be written.
struct PendingLink
{
    QString email;
    IssuedLink link;
    QString subject;
    QString body;
    qint64 lifetimeSeconds = 0;
    QList<SendLimit> taken; // the sends counted for it, given back when it cannot be written
};

// The password links of one serving thread, written after their answers one at a time, in order, on a connection
// of their own. A stalled outbox so holds that one connection, never those that reads and sign-ins need, and the
// links asked for meanwhile wait here, up to kMaxLinks; an ask past them is refused before anything is counted.
class LinkWriter final : public QObject
{
    Q_OBJECT
public:
    // Links held at once: reserved while their sends are counted, waiting, or being written.
    static constexpr int kMaxLinks = 256;

    // The writer of the thread whose pool this is, made on first use; it lives as long as the pool.
    static LinkWriter &of(PgPool &servingPool);

    // Holds a place for a link whose sends are about to be counted; false when every place is taken.
    [[nodiscard]] bool reservePlace();
    void releasePlace();
    // Writes the link in a place reserved for it.
    void write(PendingLink link);

private:
    explicit LinkWriter(PgPool &servingPool);

    QCoro::Task<> drain();
    // A database that refuses the link is asked again for a few seconds; when it still refuses, the sends are
    // uncounted, so that the address may ask again at once.
    QCoro::Task<> writeOrGiveBack(PendingLink link);
    // True when the link and its mail were written; a failure goes to the log.
    QCoro::Task<bool> tryWriting(const PendingLink &link);
    QCoro::Task<> giveBack(QList<SendLimit> limits);

    PgPool m_pool;
    std::deque<PendingLink> m_waiting;
    int m_places = 0;
    bool m_draining = false;
};

} // namespace korvan::gateway::auth
