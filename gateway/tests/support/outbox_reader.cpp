/*
 * Looks up the messages stored for a recipient and expires that recipient's one-time tokens,
 * straight in the stack's database. Each public function runs one statement through query, which
 * opens a connection and closes it again, so nothing is shared between calls. A failed connection
 * or statement shows in the return value: no message, -1 or false.
 */
#include "outbox_reader.h"

#include "common/gateway_config.h"

#include <QDir>

#include <libpq-fe.h>

#include <memory>

namespace korvan::gateway::testing {

namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Connection superuser(const StackEnv &env)
{
    // The socket folder comes from the stack's own stack.env. It is quoted below so that a path
    // with spaces stays one value.
    const QHash<QString, QString> values = readEnvFile(QDir(env.dir).filePath(QStringLiteral("stack.env")));
    const QByteArray conninfo = "host='" + values.value(QStringLiteral("KORVAN_PG_SOCKET_DIR")).toUtf8() + "' port="
                                + QByteArray::number(env.pgPort) + " dbname=korvan user=postgres connect_timeout=5";
    return Connection(PQconnectdb(conninfo.constData()), &PQfinish);
}

// The result does not depend on the connection, which closes on return. A null result means that
// no connection was made.
Result query(const StackEnv &env, const char *sql, const QString &recipient)
{
    const Connection connection = superuser(env);
    if (PQstatus(connection.get()) != CONNECTION_OK)
        return Result(nullptr, &PQclear);
    // Only rows that hold the recipient in lower case can match. The named variable keeps the
    // bytes alive for the pointer in values.
    const QByteArray address = recipient.toLower().toUtf8();
    const char *values[] = {address.constData()};
    return Result(PQexecParams(connection.get(), sql, 1, nullptr, values, nullptr, nullptr, 0), &PQclear);
}

} // namespace

std::optional<OutboxMessage> lastMessageTo(const StackEnv &env, const QString &recipient)
{
    const Result result = query(env,
                                "select recipient, coalesce(subject, ''), body, coalesce(meta->>'action_link', '')"
                                " from outbox.messages where recipient = $1 order by id desc limit 1",
                                recipient);
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) == 0)
        return std::nullopt;
    const auto text = [&](int column) { return QString::fromUtf8(PQgetvalue(result.get(), 0, column)); };
    return OutboxMessage{text(0), text(1), text(2), text(3)};
}

int messageCountTo(const StackEnv &env, const QString &recipient)
{
    const Result result = query(env, "select count(*) from outbox.messages where recipient = $1", recipient);
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        return -1;
    // A count always gives one row, also when nothing matches, so there is no row check here as in
    // lastMessageTo.
    return QByteArray(PQgetvalue(result.get(), 0, 0)).toInt();
}

bool expireLinksTo(const StackEnv &env, const QString &recipient)
{
    const Result result = query(env,
                                "update auth.one_time_tokens set expires_at = now() - interval '1 second'"
                                " where relates_to = $1",
                                recipient);
    // An update that matches no row succeeds too: true means that the statement ran.
    return result && PQresultStatus(result.get()) == PGRES_COMMAND_OK;
}

} // namespace korvan::gateway::testing
