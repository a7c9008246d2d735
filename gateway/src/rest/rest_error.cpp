#include "rest/rest_error.h"

#include <QJsonArray>
#include <QJsonObject>

namespace korvan::gateway::rest {

namespace {

RestError own(int status, const char *code, QString message, QJsonValue details = QJsonValue::Null,
              QJsonValue hint = QJsonValue::Null)
{
    return RestError{status, QString::fromLatin1(code), std::move(message), std::move(details), std::move(hint), {}};
}

QJsonValue textOrNull(const QByteArray &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromUtf8(text));
}

} // namespace

namespace errors {

RestError parse(const QString &what, const QString &text, int column, const QString &details)
{
    return own(400, "PGRST100",
               QStringLiteral("\"failed to parse %1 (%2)\" (line 1, column %3)").arg(what, text).arg(column), details);
}

RestError invalidBody(const QString &message)
{
    return own(400, "PGRST102", message);
}

RestError invalidRange(const QString &message, const QJsonValue &details)
{
    return own(416, "PGRST103", message, details);
}

RestError unknownColumn(const QString &column, const QString &table)
{
    return own(400, "PGRST204",
               QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(column, table));
}

RestError undefinedColumn(const QString &column, const QString &table)
{
    return own(400, "42703", QStringLiteral("column %1.%2 does not exist").arg(table, column));
}

RestError unknownRelation(const QString &table)
{
    return own(404, "42P01", QStringLiteral("relation \"public.%1\" does not exist").arg(table));
}

RestError noRelationship(const QString &origin, const QString &target)
{
    return own(
        400, "PGRST200",
        QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache").arg(origin, target),
        QStringLiteral("Searched for a foreign key relationship between '%1' and '%2' in the schema 'public', "
                       "but no matches were found.")
            .arg(origin, target));
}

RestError unknownFunction(const QString &name, const QStringList &arguments)
{
    const QString signature = arguments.isEmpty() ? QStringLiteral("without parameters")
                                                  : QStringLiteral("with parameters %1").arg(arguments.join(u", "));
    return own(404, "PGRST202",
               QStringLiteral("Could not find the function public.%1(%2) in the schema cache")
                   .arg(name, arguments.join(u", ")),
               QStringLiteral("Searched for the function public.%1 %2 or with a single unnamed json/jsonb parameter, "
                              "but no matches were found in the schema cache.")
                   .arg(name, signature));
}

RestError unexposedSchema(const QString &schema)
{
    return own(406, "PGRST106", QStringLiteral("The schema must be one of the following: public"), QJsonValue::Null,
               QStringLiteral("Invalid schema: %1").arg(schema));
}

RestError singularity(qint64 rows)
{
    return own(406, "PGRST116", QStringLiteral("JSON object requested, multiple (or no) rows returned"),
               QStringLiteral("The result contains %1 rows").arg(rows));
}

RestError missingWhere(const QByteArray &verb)
{
    return own(400, "21000", QStringLiteral("%1 requires a WHERE clause").arg(QString::fromLatin1(verb)));
}

RestError limitWithoutOrder()
{
    return own(400, "PGRST109", QStringLiteral("A 'limit' was applied without an explicit 'order'"), QJsonValue::Null,
               QStringLiteral("Apply an 'order' using unique column(s)"));
}

RestError embedNotSelected(const QString &path)
{
    return own(400, "PGRST108", QStringLiteral("'%1' is not an embedded resource in this request").arg(path),
               QJsonValue::Null,
               QStringLiteral("Verify that '%1' is included in the 'select' query parameter.").arg(path));
}

RestError invalidEmbedFilter(const QString &path)
{
    return own(400, "PGRST120", QStringLiteral("Bad operator on the '%1' embedded resource").arg(path),
               QStringLiteral("Only is null or not is null filters are allowed on embedded resources"));
}

RestError toManyOrder(const QString &origin, const QString &target)
{
    return own(
        400, "PGRST118", QStringLiteral("A related order on '%1' is not possible").arg(target),
        QStringLiteral("'%1' and '%2' do not form a many-to-one or one-to-one relationship").arg(origin, target));
}

RestError putFilters()
{
    return own(405, "PGRST105",
               QStringLiteral("Filters must include all and only primary key columns with 'eq' operators"));
}

RestError putPayload()
{
    return own(400, "PGRST115", QStringLiteral("Payload values do not match URL in primary key column(s)"));
}

RestError putLimits()
{
    return own(400, "PGRST114", QStringLiteral("limit/offset querystring parameters are not allowed for PUT"));
}

RestError invalidPreferences(const QStringList &unknown)
{
    return own(400, "PGRST122", QStringLiteral("Invalid preferences given with handling=strict"),
               QStringLiteral("Invalid preferences: %1").arg(unknown.join(u", ")));
}

RestError unsupportedMethod(const QByteArray &method)
{
    return own(405, "PGRST117", QStringLiteral("Unsupported HTTP method: %1").arg(QString::fromLatin1(method)));
}

RestError unsupportedMediaType(const QByteArray &mediaType)
{
    return own(415, "PGRST107",
               QStringLiteral("None of these media types are available: %1").arg(QString::fromUtf8(mediaType)));
}

RestError jwt(const QString &message)
{
    RestError error = own(401, "PGRST301", message);
    QString description = message;
    description.replace(u'"', u'\'');
    error.extraHeaders.append(
        {"WWW-Authenticate",
         QStringLiteral("Bearer error=\"invalid_token\", error_description=\"%1\"").arg(description).toUtf8()});
    return error;
}

RestError queryNotText()
{
    return own(400, "22021", QStringLiteral("invalid byte sequence for encoding \"UTF8\""),
               QStringLiteral("The query string holds bytes that are not UTF-8 text, or a NUL."));
}

RestError unavailable(DbUnavailable::Reason reason)
{
    switch (reason) {
    case DbUnavailable::Reason::PoolTimeout:
        return own(504, "PGRST003", QStringLiteral("Timed out acquiring connection from connection pool."));
    case DbUnavailable::Reason::TimedOut:
        return own(504, "57014", QStringLiteral("canceling statement due to statement timeout"));
    case DbUnavailable::Reason::ConnectFailed:
        break;
    }
    return own(503, "PGRST001", QStringLiteral("Database client error. Retrying the connection."));
}

RestError outcomeUnknown()
{
    return own(
        502, "08007",
        QStringLiteral("Il database non ha confermato in tempo la modifica, che potrebbe essere avvenuta comunque. "
                       "Controlla prima di riprovare."),
        QStringLiteral("The commit was sent but the database neither confirmed nor refused it in time."));
}

RestError tooLarge(const QString &what, qint64 asked, int allowed)
{
    return own(
        400, "PGRST100",
        QStringLiteral("The request asks for too much: %1 %2, at most %3 allowed").arg(asked).arg(what).arg(allowed),
        QStringLiteral("Too many %1 in the query string").arg(what),
        QStringLiteral("Split the request into smaller ones"));
}

} // namespace errors

int statusForSqlState(const QByteArray &sqlstate, const QByteArray &message, bool anonymous)
{
    if (sqlstate.size() != 5)
        return 500;
    const QByteArray klass = sqlstate.left(2);
    if (klass == "PT") {
        const int status = sqlstate.mid(2).toInt();
        return status >= 100 && status <= 599 ? status : 500;
    }
    if (sqlstate == "23503" || sqlstate == "23505")
        return 409;
    if (sqlstate == "25006")
        return 405;
    if (sqlstate == "21000")
        return message.endsWith("requires a WHERE clause") ? 400 : 500;
    if (sqlstate == "42501")
        return anonymous ? 401 : 403;
    if (sqlstate == "42883" || sqlstate == "42P01")
        return 404;
    if (sqlstate == "42P17" || sqlstate == "53400")
        return 500;
    if (sqlstate == "P0001")
        return 400;
    if (klass == "P0")
        return 500;
    if (klass == "08" || klass == "53" || sqlstate == "57P01")
        return 503;
    // A statement cancelled by its time-out (or by the gateway's deadline) is the database not answering in
    // time, like a gateway's upstream.
    if (sqlstate == "57014")
        return 504;
    if (klass == "09")
        return 500;
    if (klass == "0L" || klass == "0P" || klass == "28")
        return 403;
    static const QList<QByteArray> serverClasses{"25", "2D", "38", "39", "3B", "40", "54",
                                                 "55", "57", "58", "F0", "HV", "XX"};
    return serverClasses.contains(klass) ? 500 : 400;
}

RestError fromPgError(const PgError &error, bool anonymous)
{
    // transaction_resolution_unknown: unlike the connection failures of its class, the write may be stored.
    if (error.sqlstate == "08007")
        return errors::outcomeUnknown();
    RestError rest;
    rest.status = statusForSqlState(error.sqlstate, error.message, anonymous);
    rest.code = QString::fromLatin1(error.sqlstate);
    rest.message = QString::fromUtf8(error.message);
    rest.details = textOrNull(error.detail);
    rest.hint = textOrNull(error.hint);
    return rest;
}

HttpResponse toResponse(const RestError &error)
{
    const QJsonObject body{
        {"code", error.code}, {"message", error.message}, {"details", error.details}, {"hint", error.hint}};
    HttpResponse response = HttpResponse::json(error.status, QJsonDocument(body));
    for (const auto &[name, value] : error.extraHeaders)
        response.setHeader(name, value);
    return response;
}

} // namespace korvan::gateway::rest
