#include "rest/rest_service.h"

#include "common/caller.h"
#include "common/log_text.h"
#include "rest/api_request.h"
#include "rest/planner.h"
#include "rest/rest_error.h"
#include "rest/rest_response.h"

#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace korvan::gateway::rest {

namespace {

constexpr qint64 kReloadIntervalMs = 3000;
const QString kPrefix = QStringLiteral("/rest/v1");

HttpResponse edgeError(const QString &message)
{
    return HttpResponse::json(401, QJsonDocument(QJsonObject{{"message", message}}));
}

bool isUnknownTable(const RestException &error)
{
    return error.error().code == u"42P01" || error.error().code == u"PGRST202" || error.error().code == u"PGRST200";
}

// Settings of the request's transaction that come before its statement.
std::vector<PgStatement> sessionStatements(const Plan &plan, const ApiRequest &request)
{
    std::vector<PgStatement> statements;
    if (plan.readOnly)
        // Not SET TRANSACTION: outside BEGIN the server warns about that on every call, while set_config
        // makes the batch's implicit transaction read-only just the same.
        statements.push_back({"SELECT set_config('transaction_read_only', 'on', true)", {}, true});
    if (!request.prefer.timezone.isEmpty())
        statements.push_back({"SELECT set_config('timezone', $1, true)", {request.prefer.timezone.toUtf8()}, true});
    return statements;
}

} // namespace

RestService::RestService(GatewayContext &context) : m_context(context) {}

QCoro::Task<std::shared_ptr<const SchemaCache>> RestService::schema(bool stale)
{
    if (!m_listening) {
        // Not awaited: a database that does not answer must not hold the request up; until the listener is
        // in place a request naming an unknown table still brings a fresh read.
        m_listening = true;
        listenForReloads();
    }
    const bool due = !m_cache || (stale && m_sinceLoad.isValid() && m_sinceLoad.elapsed() > kReloadIntervalMs);
    if (due) {
        m_sinceLoad.start();
        m_cache = co_await loadSchemaCache(*m_context.pool);
    }
    // A copy: QCoro's return_value moves from any non-const lvalue handed to co_return, members included.
    std::shared_ptr<const SchemaCache> current = m_cache;
    co_return current;
}

QCoro::Task<> RestService::listenForReloads()
{
    std::unique_ptr<PgConnection> listener;
    try {
        listener = co_await m_context.pool->openDedicated();
    } catch (const std::exception &) {
        // The next request tries again; meanwhile an unknown table still brings a fresh read.
        m_listening = false;
        co_return;
    }
    PgStatement listen{"LISTEN pgrst", {}};
    const PgResult listening = co_await listener->exec(std::move(listen));
    if (!listening.ok()) {
        m_listening = false;
        co_return;
    }
    QObject::connect(listener.get(), &PgConnection::notification, listener.get(),
                     [this](const QByteArray &, const QByteArray &payload) {
                         if (payload.isEmpty() || payload == "reload schema")
                             m_cache.reset();
                     });
    // Reloads announced while nobody listens are missed, so the cache read before is not trusted either;
    // the next request listens again and reads the catalog anew.
    QObject::connect(listener.get(), &PgConnection::lost, listener.get(), [this] {
        m_cache.reset();
        m_listening = false;
        m_listener.release()->deleteLater();
    });
    listener->watchNotifications();
    m_listener = std::move(listener);
}

HttpResponse RestService::failure(const PgError &error, const Caller &caller)
{
    // The database knows of no such table, column or function although the cache did: it changed behind our
    // back, so the next request reads the catalog again (not more often than every few seconds).
    static const QList<QByteArray> staleStates{"42P01", "42703", "42883"};
    if (staleStates.contains(error.sqlstate) && m_sinceLoad.isValid() && m_sinceLoad.elapsed() > kReloadIntervalMs)
        m_cache.reset();
    return toResponse(fromPgError(error, caller.isAnon()));
}

QCoro::Task<> RestService::warmUp()
{
    try {
        co_await schema(false);
    } catch (const std::exception &error) {
        // Not fatal: the first request tries again and reports the failure to its caller.
        std::fprintf(stderr, "korvan-gateway: REST schema not read at start: %s\n", logText(error.what()).constData());
    }
}

QCoro::Task<HttpResponse> RestService::handle(HttpRequest request)
{
    try {
        co_return co_await serve(std::move(request));
    } catch (const RestException &error) {
        co_return toResponse(error.error());
    } catch (const DbUnavailable &error) {
        co_return toResponse(errors::unavailable(error.reason()));
    }
}

QCoro::Task<HttpResponse> RestService::serve(HttpRequest request)
{
    const auto resolved = resolveCaller(request, m_context.config, true, &m_tokens);
    if (const auto *error = std::get_if<CallerError>(&resolved)) {
        if (error->failure == CallerFailure::MissingApiKey || error->failure == CallerFailure::InvalidApiKey)
            co_return edgeError(error->message);
        co_return toResponse(errors::jwt(error->failure == CallerFailure::ExpiredToken ? QStringLiteral("JWT expired")
                                                                                       : error->message));
    }
    const Caller caller = std::get<Caller>(resolved);
    if (!co_await sessionStillOpen(m_context, caller))
        co_return toResponse(errors::jwt(SessionCheck::endedMessage()));

    QString path = request.path.mid(kPrefix.size());
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    while (path.endsWith(u'/'))
        path.chop(1);
    const ApiRequest api = parseApiRequest(request, path, m_context.config.restLimits);

    std::shared_ptr<const SchemaCache> cache = co_await schema(false);
    std::optional<Plan> plan;
    try {
        plan = planRequest(*cache, api);
    } catch (const RestException &error) {
        if (!isUnknownTable(error))
            throw;
    }
    if (!plan) {
        // A table made after the cache was read: look again, but not on every miss.
        cache = co_await schema(true);
        plan = planRequest(*cache, api);
    }

    const bool writes = plan->kind == Plan::Kind::Mutation && api.singular;
    LeaseOptions options{.hangUp = request.hangUp};
    if (writes) {
        // A singular write must be undone when it touched other than one row, so it waits for the count.
        // Arguments of co_await are named locals: GCC 12 may destroy a temporary there twice.
        DbIdentity identity = caller.identity();
        Transaction transaction = co_await Transaction::begin(*m_context.pool, std::move(identity), options);
        std::vector<PgStatement> settings = sessionStatements(*plan, api);
        for (PgStatement &setting : settings) {
            const PgResult applied = co_await transaction.exec(std::move(setting));
            if (!applied.ok()) {
                co_await transaction.rollback();
                co_return failure(applied.error(), caller);
            }
        }
        PgStatement statement = plan->statement;
        const PgResult result = co_await transaction.exec(std::move(statement));
        if (!result.ok()) {
            co_await transaction.rollback();
            co_return failure(result.error(), caller);
        }
        const qint64 rows = affectedRowCount(*plan, result);
        if (rows != 1) {
            co_await transaction.rollback();
            co_return toResponse(errors::singularity(rows));
        }
        const PgResult committed = co_await transaction.commit();
        if (!committed.ok())
            co_return failure(committed.error(), caller);
        co_return renderResult(*plan, api, result);
    }

    std::vector<PgStatement> statements = sessionStatements(*plan, api);
    statements.push_back(plan->statement);
    DbIdentity identity = caller.identity();
    // Table reads and functions called through GET (which run read-only) have no commit worth waiting for.
    const bool reads = api.action == Action::Read || plan->readOnly;
    const TransactionEnd end = reads ? TransactionEnd::EndReads : TransactionEnd::CommitWrites;
    const std::vector<PgResult> results =
        co_await runInTransaction(*m_context.pool, std::move(identity), std::move(statements), end, options);
    for (const PgResult &result : results) {
        if (!result.ok())
            co_return failure(result.error(), caller);
    }
    co_return renderResult(*plan, api, results.back());
}

void installRestService(HttpServer &server, GatewayContext &context)
{
    // The route owns the service; the server keeps its routes for its whole life.
    auto service = std::make_shared<RestService>(context);
    QTimer::singleShot(0, &server, [service] { service->warmUp(); });
    server.route(QStringLiteral("/rest/v1"),
                 [service](HttpRequest request) { return service->handle(std::move(request)); });
}

} // namespace korvan::gateway::rest
