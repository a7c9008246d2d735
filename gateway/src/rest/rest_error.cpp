/*
 * Brings failures into the one RestError shape and turns that shape into an HTTP response. The
 * functions in errors take status and code from the catalogue through own() and fill in the texts,
 * while fromPgError() keeps what PostgreSQL sent and asks statusForSqlState() for the status.
 * toResponse() then treats both alike. The builders only return the error; throwing it is left to
 * the caller.
 */
#include "rest/rest_error.h"

#include "common/error_catalogue.h"

#include <QJsonArray>
#include <QJsonObject>

namespace korvan::gateway::rest {

namespace {

// The request's own words go into the catalogue's message by the caller, as each message needs them.
RestError own(ErrorKind kind, QString message, QJsonValue details = QJsonValue::Null,
              QJsonValue hint = QJsonValue::Null)
{
    // Status and code come from the same catalogue entry, so callers can vary the texts but not
    // pair a code with another status.
    return RestError{catalogued(kind).status, catalogueCode(kind), std::move(message),
                     std::move(details),      std::move(hint),     {}};
}

// For kinds whose catalogue message is sent as it stands, with no values to fill in.
RestError own(ErrorKind kind)
{
    return own(kind, catalogueMessage(kind));
}

// An absent detail or hint arrives as empty text and must reach the client as JSON null, not as
// "".
QJsonValue textOrNull(const QByteArray &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(QString::fromUtf8(text));
}

} // namespace

namespace errors {

using enum ErrorKind;

RestError parse(const QString &what, const QString &text, int column, const QString &details)
{
    // One arg() for all three: a second would take a "%1" in the caller's text for its own place.
    return own(RestParse, catalogueMessage(RestParse).arg(what, text, QString::number(column)), details);
}

// The caller's message replaces the catalogue's; only status and code are looked up.
RestError invalidBody(const QString &message)
{
    return own(RestInvalidBody, message);
}

RestError invalidRange(const QString &message, const QJsonValue &details)
{
    return own(RestInvalidRange, message, details);
}

RestError unknownColumn(const QString &column, const QString &table)
{
    return own(RestUnknownColumn, catalogueMessage(RestUnknownColumn).arg(column, table));
}

RestError undefinedColumn(const QString &column, const QString &table)
{
    // The table goes in first here, the reverse of unknownColumn(), because arg() fills the
    // placeholders by number and the two messages number them differently.
    return own(RestUndefinedColumn, catalogueMessage(RestUndefinedColumn).arg(table, column));
}

RestError unknownRelation(const QString &table)
{
    return own(RestUnknownRelation, catalogueMessage(RestUnknownRelation).arg(table));
}

RestError noRelationship(const QString &origin, const QString &target)
{
    return own(RestNoRelationship, catalogueMessage(RestNoRelationship).arg(origin, target),
               QStringLiteral("Searched for a foreign key relationship between '%1' and '%2' in the schema 'public', "
                              "but no matches were found.")
                   .arg(origin, target));
}

RestError ambiguousEmbed(const QString &origin, const QString &relation, const QJsonValue &details, const QString &hint)
{
    return own(RestAmbiguousEmbed, catalogueMessage(RestAmbiguousEmbed).arg(origin, relation), details, hint);
}

RestError unknownFunction(const QString &name, const QStringList &arguments)
{
    const QString signature = arguments.isEmpty() ? QStringLiteral("without parameters")
                                                  : QStringLiteral("with parameters %1").arg(arguments.join(u", "));
    return own(RestUnknownFunction, catalogueMessage(RestUnknownFunction).arg(name, arguments.join(u", ")),
               QStringLiteral("Searched for the function public.%1 %2 or with a single unnamed json/jsonb parameter, "
                              "but no matches were found in the schema cache.")
                   .arg(name, signature));
}

RestError unexposedSchema(const QString &schema)
{
    return own(RestUnexposedSchema, catalogueMessage(RestUnexposedSchema), QJsonValue::Null,
               QStringLiteral("Invalid schema: %1").arg(schema));
}

RestError singularity(qint64 rows)
{
    return own(RestSingularity, catalogueMessage(RestSingularity),
               QStringLiteral("The result contains %1 rows").arg(rows));
}

RestError missingWhere(const QByteArray &verb)
{
    return own(RestMissingWhere, catalogueMessage(RestMissingWhere).arg(QString::fromLatin1(verb)));
}

RestError limitWithoutOrder()
{
    return own(RestLimitWithoutOrder, catalogueMessage(RestLimitWithoutOrder), QJsonValue::Null,
               QStringLiteral("Apply an 'order' using unique column(s)"));
}

RestError embedNotSelected(const QString &path)
{
    return own(RestEmbedNotSelected, catalogueMessage(RestEmbedNotSelected).arg(path), QJsonValue::Null,
               QStringLiteral("Verify that '%1' is included in the 'select' query parameter.").arg(path));
}

RestError invalidEmbedFilter(const QString &path)
{
    return own(RestInvalidEmbedFilter, catalogueMessage(RestInvalidEmbedFilter).arg(path),
               QStringLiteral("Only is null or not is null filters are allowed on embedded resources"));
}

RestError toManyOrder(const QString &origin, const QString &target)
{
    return own(
        RestToManyOrder, catalogueMessage(RestToManyOrder).arg(target),
        QStringLiteral("'%1' and '%2' do not form a many-to-one or one-to-one relationship").arg(origin, target));
}

RestError putFilters()
{
    return own(RestPutFilters);
}

RestError putPayload()
{
    return own(RestPutPayload);
}

RestError putLimits()
{
    return own(RestPutLimits);
}

RestError invalidPreferences(const QStringList &unknown)
{
    return own(RestInvalidPreferences, catalogueMessage(RestInvalidPreferences),
               QStringLiteral("Invalid preferences: %1").arg(unknown.join(u", ")));
}

RestError unsupportedMethod(const QByteArray &method)
{
    return own(RestUnsupportedMethod, catalogueMessage(RestUnsupportedMethod).arg(QString::fromLatin1(method)));
}

RestError unsupportedMediaType(const QByteArray &mediaType)
{
    return own(RestUnsupportedMediaType, catalogueMessage(RestUnsupportedMediaType).arg(QString::fromUtf8(mediaType)));
}

RestError jwt(const QString &message)
{
    RestError error = own(RestJwt, message);
    QString description = message;
    // The description sits inside a quoted header parameter, where a double quote would end it
    // early. Only this copy is changed; the JSON message keeps its quotes.
    description.replace(u'"', u'\'');
    error.extraHeaders.append(
        {"WWW-Authenticate",
         QStringLiteral("Bearer error=\"invalid_token\", error_description=\"%1\"").arg(description).toUtf8()});
    return error;
}

RestError queryNotText()
{
    return own(RestQueryNotText, catalogueMessage(RestQueryNotText),
               QStringLiteral("The query string holds bytes that are not UTF-8 text, or a NUL."));
}

// The switch has no default, so a compiler can warn when a new Reason is added. ConnectFailed
// leaves it for the return below, which also gives the function a result on every path.
RestError unavailable(DbUnavailable::Reason reason)
{
    switch (reason) {
    case DbUnavailable::Reason::PoolTimeout:
        return own(RestPoolTimeout);
    case DbUnavailable::Reason::TimedOut:
        return own(RestStatementTimeout);
    case DbUnavailable::Reason::ConnectFailed:
        break;
    }
    return own(RestConnectFailed);
}

RestError outcomeUnknown()
{
    return own(RestOutcomeUnknown, catalogueMessage(RestOutcomeUnknown),
               QStringLiteral("The commit was sent but the database neither confirmed nor refused it in time."));
}

RestError tooLarge(const QString &what, qint64 asked, int allowed)
{
    // Chained arg() calls fill the lowest placeholder left, so the message must number them in
    // this order: asked, what, allowed. This suits `what` as a fixed phrase without percent signs.
    return own(RestTooLarge, catalogueMessage(RestTooLarge).arg(asked).arg(what).arg(allowed),
               QStringLiteral("Too many %1 in the query string").arg(what),
               QStringLiteral("Split the request into smaller ones"));
}

} // namespace errors

// Goes from the particular to the general: single codes are tested before the class they belong
// to, and the first match wins. Moving a class test up would swallow its exceptions. 25006, for
// example, gives 405 only because it is tested before class 25, which gives 500. A code that
// nothing matches is taken as the client's fault and gives 400, as 23502 does.
int statusForSqlState(const QByteArray &sqlstate, const QByteArray &message, bool anonymous)
{
    // The tests below rely on a two-character class and three more characters; an empty or odd
    // code says nothing about the client, so it gives 500.
    if (sqlstate.size() != 5)
        return 500;
    const QByteArray klass = sqlstate.left(2);
    // Class PT lets SQL choose the status itself: PT404 gives 404. PT999 is out of range, and
    // PTabc converts to 0, so both give 500.
    if (klass == "PT") {
        const int status = sqlstate.mid(2).toInt();
        return status >= 100 && status <= 599 ? status : 500;
    }
    if (sqlstate == "23503" || sqlstate == "23505")
        return 409;
    if (sqlstate == "25006")
        return 405;
    // One code covers several faults here, so the end of the message has to tell a refused write
    // without WHERE (400) from the rest (500).
    if (sqlstate == "21000")
        return message.endsWith("requires a WHERE clause") ? 400 : 500;
    // Without an identity, signing in may help, hence 401; a known caller lacks the right itself,
    // hence 403.
    if (sqlstate == "42501")
        return anonymous ? 401 : 403;
    if (sqlstate == "42883" || sqlstate == "42P01")
        return 404;
    // Both must be caught here: 42P17 would otherwise end as 400 with the rest of class 42, and
    // 53400 as 503 with class 53.
    if (sqlstate == "42P17" || sqlstate == "53400")
        return 500;
    // P0001 is what a plain RAISE EXCEPTION sends, so it counts as an answer to the request,
    // unlike the other P0 codes below.
    if (sqlstate == "P0001")
        return 400;
    if (klass == "P0")
        return 500;
    // Of class 57 only 57P01, the server shutting down, joins the connection and resource
    // failures; the others reach the class list at the end, save 57014.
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
    // Classes that point at the server or its SQL rather than at the request. Exceptions such as
    // 57014 have returned by now, so an entry here covers just what is left of its class.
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
    // All four members are written even when null, so clients can read details and hint without
    // testing for the key.
    const QJsonObject body{
        {"code", error.code}, {"message", error.message}, {"details", error.details}, {"hint", error.hint}};
    HttpResponse response = HttpResponse::json(error.status, QJsonDocument(body));
    // Headers such as the WWW-Authenticate set by jwt() travel in the error and are put on the
    // response here.
    for (const auto &[name, value] : error.extraHeaders)
        response.setHeader(name, value);
    return response;
}

} // namespace korvan::gateway::rest
