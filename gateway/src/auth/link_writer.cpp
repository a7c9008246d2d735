/*
 * Writes password links in the background, over a pool of one connection owned by a child object
 * of the serving pool. A caller reserves a place, then hands the link to write(), which queues it
 * and starts the drain loop if none runs. Each link is tried, retried after pauses and at last has
 * its sends given back; its place is freed whichever way it ends. No lock guards the queue or the
 * counters, so calls belong on the pool's thread.
 */
#include "auth/link_writer.h"

#include "common/log_text.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace korvan::gateway::auth {

namespace {

// A locked or restarting database refuses the link for a few seconds at most: the write is tried again after each
// of these pauses before the address is given its send back.
constexpr std::chrono::seconds kRetryPauses[] = {std::chrono::seconds(1), std::chrono::seconds(2),
                                                 std::chrono::seconds(4)};

// One connection: the links are written one after another, and the writer never waits for its own pool.
PoolLimits writerLimits(const PoolLimits &serving)
{
    return PoolLimits{.size = 1,
                      .reserve = 0,
                      .wait = serving.wait,
                      .requestTimeout = serving.requestTimeout,
                      .connectTimeout = serving.connectTimeout};
}

} // namespace

LinkWriter &LinkWriter::of(PgPool &servingPool)
{
    if (auto *writer = servingPool.findChild<LinkWriter *>(QString(), Qt::FindDirectChildrenOnly))
        return *writer;
    return *new LinkWriter(servingPool);
}

LinkWriter::LinkWriter(PgPool &servingPool)
    : QObject(&servingPool), m_pool(servingPool.conninfo(), writerLimits(servingPool.limits()))
{
}

bool LinkWriter::reservePlace()
{
    if (m_places >= kMaxLinks)
        return false;
    ++m_places;
    return true;
}

void LinkWriter::releasePlace()
{
    // Pairs with one successful reservePlace(): drain() calls it for a link that was written or
    // given up, so a caller does so only when it reserves and then never calls write().
    --m_places;
}

void LinkWriter::write(PendingLink link)
{
    m_waiting.push_back(std::move(link));
    // drain() runs at once up to its first suspension, so the flag is already set when a second
    // write() arrives, and that link only joins the queue.
    if (!m_draining)
        drain();
}

QCoro::Task<> LinkWriter::drain()
{
    m_draining = true;
    while (!m_waiting.empty()) {
        PendingLink link = std::move(m_waiting.front());
        m_waiting.pop_front();
        co_await writeOrGiveBack(std::move(link));
        releasePlace();
    }
    m_draining = false;
}

QCoro::Task<> LinkWriter::writeOrGiveBack(PendingLink link)
{
    if (co_await tryWriting(link))
        co_return;
    // With the first try this makes four attempts, with 1 + 2 + 4 = 7 seconds of pauses between
    // them.
    for (const std::chrono::seconds pause : kRetryPauses) {
        co_await QCoro::sleepFor(pause);
        if (co_await tryWriting(link))
            co_return;
    }
    co_await giveBack(std::move(link.taken));
}

QCoro::Task<bool> LinkWriter::tryWriting(const PendingLink &link)
{
    try {
        AuthStore store = co_await AuthStore::open(m_pool);
        co_await store.issueRecovery(link.email, link.link, link.subject, link.body, link.lifetimeSeconds);
        co_await store.commit();
        co_return true;
    } catch (const std::exception &error) {
        logFault("password link not written", error.what());
    }
    co_return false;
}

QCoro::Task<> LinkWriter::giveBack(QList<SendLimit> limits)
{
    try {
        AuthStore store = co_await AuthStore::open(m_pool);
        co_await store.giveBackSendSlots(limits);
        co_await store.commit();
    } catch (const std::exception &error) {
        logFault("password link send not given back", error.what());
    }
}

} // namespace korvan::gateway::auth
