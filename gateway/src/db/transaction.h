#pragma once

#include "db/pg_pool.h"

#include <QByteArray>
#include <QCoroTask>

#include <vector>

namespace korvan::gateway {

// Who the database sees: the role the request runs under and the JWT claims the policies read through
// auth.uid(), auth.role() and auth.jwt().
struct DbIdentity
{
    QByteArray role;
    QByteArray claimsJson = "{}";
};

// The statement that makes the open transaction run under an identity (role, claims, search path).
[[nodiscard]] PgStatement identityStatement(const DbIdentity &identity);
// The statements that open a request's transaction under an identity.
[[nodiscard]] std::vector<PgStatement> beginStatements(const DbIdentity &identity);

// What ends a batch's implicit transaction: the commit of its writes, waited for at the deadline; the end of
// reads, which commit nothing worth waiting for; or a rollback after the statements ran, for a caller that only
// wanted to look.
enum class TransactionEnd { CommitWrites, EndReads, Rollback };

// The connection went away under the statement (server restart, terminated backend, broken socket).
[[nodiscard]] bool isConnectionLoss(const PgError &error);
// Throws DbUnavailable when the error is the database out of reach: the connection lost (ConnectFailed), or the
// statement cancelled at its time-out or the request's deadline (TimedOut). Returns for any other error.
void throwIfUnavailable(const PgError &error);
// Whether a batch that lost its connection may run again: when nothing of it ran, or when it commits nothing.
[[nodiscard]] bool mayRetry(const std::vector<PgResult> &results, Commits commits);

// One interactive transaction under an identity, for work that needs a result before the next statement
// (storage writes a file between two statements). Rolls back unless committed.
class Transaction final
{
public:
    // Throws std::runtime_error when the transaction cannot be opened (DbUnavailable when the database
    // cannot be reached).
    static QCoro::Task<Transaction> begin(PgPool &pool, DbIdentity identity, LeaseOptions options = {});

    Transaction(Transaction &&) noexcept = default;
    Transaction &operator=(Transaction &&) noexcept = default;
    ~Transaction();

    QCoro::Task<PgResult> exec(PgStatement statement);
    // Returns the COMMIT's result: a deferred constraint can still fail here, and past the deadline the outcome
    // may be unknown (SQLSTATE 08007).
    QCoro::Task<PgResult> commit();
    QCoro::Task<> rollback();

private:
    explicit Transaction(PgLease lease);

    PgLease m_lease;
    bool m_open = false;
};

// The common case in one round trip: identity and the statements as one implicit transaction, ended as asked
// (a commit happens only when every statement succeeded). Runs once more on a fresh connection when the first
// one turned out to be dead. Throws DbUnavailable when no connection is had.
QCoro::Task<std::vector<PgResult>> runInTransaction(PgPool &pool, DbIdentity identity,
                                                    std::vector<PgStatement> statements,
                                                    TransactionEnd end = TransactionEnd::CommitWrites,
                                                    LeaseOptions options = {});

// Reads outside any transaction (catalog queries, probes) in one round trip, with the same single retry.
QCoro::Task<std::vector<PgResult>> runReads(PgPool &pool, std::vector<PgStatement> statements,
                                            LeaseOptions options = {});

} // namespace korvan::gateway
