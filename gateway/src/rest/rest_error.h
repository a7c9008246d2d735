#pragma once

#include "db/db_unavailable.h"
#include "db/pg_result.h"
#include "http/http_message.h"

#include <QJsonValue>
#include <QString>

#include <stdexcept>

namespace korvan::gateway::rest {

// Every failure the REST interface reports, in the shape clients key on: {code, message, details, hint}.
// PostgreSQL's own failures keep their SQLSTATE as code; the interface's own come from the gateway's error
// catalogue (common/error_catalogue.h), with PGRSTnnn codes.
struct RestError
{
    int status = 400;
    QString code;
    QString message;
    QJsonValue details = QJsonValue::Null;
    QJsonValue hint = QJsonValue::Null;
    HeaderList extraHeaders;

    bool operator==(const RestError &) const = default;
};

// Lets the pure stages stop at the first fault without threading a result type through every helper.
class RestException final : public std::runtime_error
{
public:
    explicit RestException(RestError error) : std::runtime_error(error.message.toStdString()), m_error(std::move(error))
    {
    }
    [[nodiscard]] const RestError &error() const { return m_error; }

private:
    RestError m_error;
};

namespace errors {
// "failed to parse <what> (<text>)" (line 1, column N), as the reference words grammar faults.
[[nodiscard]] RestError parse(const QString &what, const QString &text, int column, const QString &details);
[[nodiscard]] RestError invalidBody(const QString &message);
[[nodiscard]] RestError invalidRange(const QString &message, const QJsonValue &details = QJsonValue::Null);
[[nodiscard]] RestError unknownColumn(const QString &column, const QString &table);
[[nodiscard]] RestError undefinedColumn(const QString &column, const QString &table);
[[nodiscard]] RestError unknownRelation(const QString &table);
[[nodiscard]] RestError noRelationship(const QString &origin, const QString &target);
// More than one foreign key joins the two: details lists them, the hint names the ways to pick one.
[[nodiscard]] RestError ambiguousEmbed(const QString &origin, const QString &relation, const QJsonValue &details,
                                       const QString &hint);
[[nodiscard]] RestError unknownFunction(const QString &name, const QStringList &arguments);
[[nodiscard]] RestError unexposedSchema(const QString &schema);
[[nodiscard]] RestError singularity(qint64 rows);
[[nodiscard]] RestError missingWhere(const QByteArray &verb);
[[nodiscard]] RestError limitWithoutOrder();
[[nodiscard]] RestError embedNotSelected(const QString &path);
[[nodiscard]] RestError invalidEmbedFilter(const QString &path);
[[nodiscard]] RestError toManyOrder(const QString &origin, const QString &target);
[[nodiscard]] RestError putFilters();
[[nodiscard]] RestError putPayload();
[[nodiscard]] RestError putLimits();
[[nodiscard]] RestError invalidPreferences(const QStringList &unknown);
[[nodiscard]] RestError unsupportedMethod(const QByteArray &method);
[[nodiscard]] RestError unsupportedMediaType(const QByteArray &mediaType);
[[nodiscard]] RestError jwt(const QString &message);
// A query string PostgreSQL would not take as text, refused in its own words before any SQL.
[[nodiscard]] RestError queryNotText();
// The database was not reached in time; the same words for every caller, the cause is in the log.
[[nodiscard]] RestError unavailable(DbUnavailable::Reason reason);
// A write's commit was sent and the database never said whether it happened: the one failure after which the
// change may be stored all the same, so its text is for the people at the counter, in their language.
[[nodiscard]] RestError outcomeUnknown();
// A query string past one of the request limits: `what` names the counted thing.
[[nodiscard]] RestError tooLarge(const QString &what, qint64 asked, int allowed);
} // namespace errors

// The HTTP status PostgreSQL's SQLSTATE maps to; anonymous callers see 401 where others see 403.
[[nodiscard]] int statusForSqlState(const QByteArray &sqlstate, const QByteArray &message, bool anonymous);
[[nodiscard]] RestError fromPgError(const PgError &error, bool anonymous);

[[nodiscard]] HttpResponse toResponse(const RestError &error);

} // namespace korvan::gateway::rest
