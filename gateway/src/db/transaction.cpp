#include "db/transaction.h"

#include "db/db_unavailable.h"

#include <algorithm>
#include <stdexcept>

namespace korvan::gateway {

PgStatement identityStatement(const DbIdentity &identity)
{
    // The `sub` claim gets a setting of its own, so that auth.uid() reads it without parsing the claims. The text
    // is shared by every statement made from it rather than copied for each request.
    static const QByteArray sql =
        QByteArrayLiteral("SELECT set_config('search_path', 'public, extensions', true), set_config('role', $1, true), "
                          "set_config('request.jwt.claims', $2, true), "
                          "set_config('request.jwt.claim.sub', coalesce(nullif($2, '')::jsonb ->> 'sub', ''), true)");
    return {sql, {identity.role, identity.claimsJson}, true};
}

std::vector<PgStatement> beginStatements(const DbIdentity &identity)
{
    return {{"BEGIN", {}, true}, identityStatement(identity)};
}

bool isConnectionLoss(const PgError &error)
{
    // 08007 (transaction_resolution_unknown) is of the class too, but its work reached the server whole.
    return error.sqlstate == "57P01" || (error.sqlstate.startsWith("08") && error.sqlstate != "08007");
}

void throwIfUnavailable(const PgError &error)
{
    if (isConnectionLoss(error))
        throw DbUnavailable(DbUnavailable::Reason::ConnectFailed);
    if (error.sqlstate == "57014")
        throw DbUnavailable(DbUnavailable::Reason::TimedOut);
}

bool mayRetry(const std::vector<PgResult> &results, Commits commits)
{
    const auto lost = std::find_if(results.begin(), results.end(),
                                   [](const PgResult &result) { return isConnectionLoss(result.error()); });
    if (lost == results.end())
        return false;
    // The first statement failing means the server ran nothing of the batch.
    return commits == Commits::No || lost == results.begin();
}

namespace {

// Runs a batch on a leased connection, and once more on a fresh one when the first turned out to be dead and
// the batch may safely run again. The lease stays with the caller, for what follows the batch.
QCoro::Task<std::vector<PgResult>> runBatch(PgPool &pool, const std::vector<PgStatement> &batch, Commits commits,
                                            LeaseOptions options, PgLease &lease)
{
    // Both attempts share one deadline: the retry is part of the same piece of work.
    if (!options.deadline)
        options.deadline = pool.requestDeadline();
    lease = co_await pool.acquire(options);
    std::vector<PgResult> results = co_await lease->pipeline(batch, commits);
    // Only a connection that is really gone counts: the server may also name a failure of a live connection with
    // a code of that class (a protocol error), and running the work again would only meet it again.
    if (lease->isBroken() && mayRetry(results, commits)) {
        lease = PgLease();
        pool.dropIdle();
        lease = co_await pool.acquire(options);
        results = co_await lease->pipeline(batch, commits);
    }
    co_return results;
}

} // namespace

Transaction::Transaction(PgLease lease) : m_lease(std::move(lease)), m_open(true) {}

Transaction::~Transaction()
{
    // An abandoned transaction is not rolled back here (that would need the event loop); the pool sees
    // the connection still in a transaction and discards it.
}

// Statements passed to co_await are always named locals: GCC 12 destroys a braced temporary inside a
// co_await expression twice, which corrupts the heap.

QCoro::Task<Transaction> Transaction::begin(PgPool &pool, DbIdentity identity, LeaseOptions options)
{
    PgLease lease;
    const std::vector<PgStatement> statements = beginStatements(identity);
    const std::vector<PgResult> results = co_await runBatch(pool, statements, Commits::No, std::move(options), lease);
    for (const PgResult &result : results) {
        if (!result.ok()) {
            PgStatement rollback{"ROLLBACK", {}};
            co_await lease->exec(std::move(rollback));
            throwIfUnavailable(result.error());
            throw std::runtime_error("cannot open transaction: " + result.error().message.toStdString());
        }
    }
    co_return Transaction(std::move(lease));
}

QCoro::Task<PgResult> Transaction::exec(PgStatement statement)
{
    co_return co_await m_lease->exec(std::move(statement));
}

QCoro::Task<PgResult> Transaction::commit()
{
    m_open = false;
    PgStatement commit{"COMMIT", {}};
    PgResult result = co_await m_lease->exec(std::move(commit), Commits::AtEnd);
    m_lease = PgLease();
    co_return result;
}

QCoro::Task<> Transaction::rollback()
{
    if (!m_open)
        co_return;
    m_open = false;
    PgStatement rollback{"ROLLBACK", {}};
    co_await m_lease->exec(std::move(rollback));
    m_lease = PgLease();
}

QCoro::Task<std::vector<PgResult>> runInTransaction(PgPool &pool, DbIdentity identity,
                                                    std::vector<PgStatement> statements, TransactionEnd end,
                                                    LeaseOptions options)
{
    // A batch that commits needs no BEGIN or COMMIT: everything up to the pipeline's Sync is one implicit
    // transaction, committed at the Sync when every statement succeeded and rolled back otherwise, and the
    // identity's local settings end with it. Only a batch that must be undone opens a block of its own.
    const bool rollbackAfter = end == TransactionEnd::Rollback;
    std::vector<PgStatement> batch;
    batch.reserve(statements.size() + 3);
    if (rollbackAfter)
        batch.push_back({"BEGIN", {}, true});
    batch.push_back(identityStatement(identity));
    const size_t prefix = batch.size();
    for (PgStatement &statement : statements)
        batch.push_back(std::move(statement));
    if (rollbackAfter)
        batch.push_back({"ROLLBACK", {}, true});

    PgLease lease;
    const Commits commits = end == TransactionEnd::CommitWrites ? Commits::AtEnd : Commits::No;
    std::vector<PgResult> results = co_await runBatch(pool, batch, commits, std::move(options), lease);
    // After a failure inside the block the server skips the rest, ROLLBACK included, and the block stays open.
    if (!lease->isIdleOutsideTransaction() && !lease->isBroken()) {
        PgStatement rollback{"ROLLBACK", {}};
        co_await lease->exec(std::move(rollback));
    }

    const size_t suffix = rollbackAfter ? 1 : 0;
    for (size_t i = 0; i < prefix; ++i) {
        if (!results[i].ok()) {
            // Report the failure of the opening statements in place of every requested one.
            co_return std::vector<PgResult>(results.size() - prefix - suffix, results[i]);
        }
    }
    co_return std::vector<PgResult>(std::make_move_iterator(results.begin() + prefix),
                                    std::make_move_iterator(results.end() - suffix));
}

QCoro::Task<std::vector<PgResult>> runReads(PgPool &pool, std::vector<PgStatement> statements, LeaseOptions options)
{
    PgLease lease;
    co_return co_await runBatch(pool, statements, Commits::No, std::move(options), lease);
}

} // namespace korvan::gateway
