/*
 * Turns an HTTP request into an ApiRequest without looking at the database schema, and throws a
 * RestException at the first thing it cannot accept. Headers are read first, because the
 * preferences help decide the action; the action then decides how the query string and body are
 * read. Function calls leave early with only their JSON arguments, while table requests go on to
 * have their query parsed, checked against the limits and, for writes, their payload turned into a
 * list of rows.
 */
#include "rest/api_request.h"

#include "rest/query_parser.h"
#include "rest/request_limits.h"
#include "rest/rest_error.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <limits>

namespace korvan::gateway::rest {

namespace {

constexpr QByteArrayView kObjectMediaType = "application/vnd.pgrst.object+json";

// Only the "public" schema can be named; a missing or blank header passes and means the same.
void checkProfile(const HttpRequest &request, QByteArrayView header)
{
    const QByteArray profile = request.header(header).trimmed();
    if (!profile.isEmpty() && profile != "public")
        throw RestException(errors::unexposedSchema(QString::fromUtf8(profile)));
}

// `Range: a-b` or `a-`, honoured on reads only.
void parseRange(const HttpRequest &request, ApiRequest &api)
{
    const QByteArray range = request.header("range").trimmed();
    if (range.isEmpty() || api.method != "GET")
        return;
    // Accepts "0-9", "items=0-9" and the open "5-", which leaves rangeTo unset. A suffix range
    // such as "-5" does not match and is refused.
    static const QRegularExpression pattern(QStringLiteral("^(?:items=)?(\\d+)-(\\d*)$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(range));
    if (!match.hasMatch())
        throw RestException(errors::invalidRange(QStringLiteral("Requested range not satisfiable")));
    // A first row past any the database can count is past the end of every set; a last one that far reads to
    // the end.
    bool fromFits = false;
    api.rangeFrom = match.captured(1).toLongLong(&fromFits);
    if (!fromFits)
        throw RestException(errors::invalidRange(QStringLiteral("Requested range not satisfiable")));
    if (!match.captured(2).isEmpty()) {
        bool toFits = false;
        api.rangeTo = match.captured(2).toLongLong(&toFits);
        if (!toFits)
            api.rangeTo = std::numeric_limits<qint64>::max();
        // "5-3" is refused here, while "5-5" is a valid range of one row. The planner relies on
        // this order when it computes the page length.
        if (*api.rangeTo < *api.rangeFrom)
            throw RestException(errors::invalidRange(QStringLiteral("Requested range not satisfiable")));
    }
}

QJsonDocument parseJson(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw RestException(errors::invalidBody(QStringLiteral("Empty or invalid json")));
    return document;
}

// Insert and update payloads: one object, or (inserts only) a list of objects with the same keys unless
// `columns` says which keys count.
void parsePayload(ApiRequest &api)
{
    // A blank body counts as one empty object: an insert then makes one row without naming
    // columns, and an update has nothing to set.
    if (api.rawBody.trimmed().isEmpty()) {
        api.rows = QJsonArray{QJsonObject{}};
        return;
    }
    const QJsonDocument document = parseJson(api.rawBody);
    if (document.isObject()) {
        api.rows = QJsonArray{document.object()};
        return;
    }
    // An update sets the same values on each row it matches, so a list makes no sense for it and
    // is refused even with a single element.
    if (api.action == Action::Update || !document.isArray())
        throw RestException(errors::invalidBody(QStringLiteral("Empty or invalid json")));
    api.payloadIsArray = true;
    api.rows = document.array();
    // QJsonObject returns its keys sorted, so objects that list the same keys in a different order
    // compare equal.
    QStringList firstKeys;
    for (qsizetype i = 0; i < api.rows.size(); ++i) {
        // This holds even when `columns` is given: a list such as [1, 2] has no keys to pick from.
        if (!api.rows.at(i).isObject())
            throw RestException(errors::invalidBody(QStringLiteral("All object keys must match")));
        QStringList keys = api.rows.at(i).toObject().keys();
        if (i == 0)
            firstKeys = keys;
        else if (!api.query.columns && keys != firstKeys)
            throw RestException(errors::invalidBody(QStringLiteral("All object keys must match")));
    }
}

} // namespace

// Reads all Prefer headers as one comma-separated list, in order. A kind is claimed only by a
// value that is understood: in "return=foo, return=minimal" the first lands in invalid and the
// second applies. Once claimed, later tokens of that kind are dropped without being listed as
// invalid, whatever their value.
Preferences parsePreferences(const QList<QByteArray> &headerValues)
{
    Preferences prefer;
    QSet<QString> seen;
    for (const QByteArray &header : headerValues) {
        for (const QByteArray &part : header.split(',')) {
            const QString token = QString::fromUtf8(part.trimmed());
            if (token.isEmpty())
                continue;
            const QString kind = token.section(u'=', 0, 0).trimmed();
            // Takes everything after the first equals sign, so a value may itself contain one.
            const QString value = token.section(u'=', 1).trimmed();
            bool known = true;
            if (seen.contains(kind))
                continue;
            if (kind == u"return" && value == u"minimal")
                prefer.returning = ReturnPreference::Minimal;
            else if (kind == u"return" && value == u"headers-only")
                prefer.returning = ReturnPreference::HeadersOnly;
            else if (kind == u"return" && value == u"representation")
                prefer.returning = ReturnPreference::Representation;
            else if (kind == u"count" && (value == u"exact" || value == u"planned" || value == u"estimated"))
                prefer.count = true;
            else if (kind == u"resolution" && value == u"merge-duplicates")
                prefer.resolution = Resolution::MergeDuplicates;
            else if (kind == u"resolution" && value == u"ignore-duplicates")
                prefer.resolution = Resolution::IgnoreDuplicates;
            else if (kind == u"missing" && (value == u"default" || value == u"null"))
                prefer.missingDefault = value == u"default";
            else if (kind == u"handling" && (value == u"strict" || value == u"lenient"))
                prefer.strict = value == u"strict";
            else if (kind == u"timezone" && !value.isEmpty())
                prefer.timezone = value;
            else
                known = false;
            if (known) {
                seen.insert(kind);
                prefer.applied.append(token);
            } else {
                prefer.invalid.append(token);
            }
        }
    }
    return prefer;
}

void checkBodyMediaType(const HttpRequest &request)
{
    const QByteArray &method = request.method;
    if (request.body.isEmpty() || (method != "POST" && method != "PATCH" && method != "PUT"))
        return;
    // Without a type the body is read as JSON, as the reference does; any other type than JSON is refused
    // rather than misread.
    const QByteArray type = request.header("content-type").split(';').front().trimmed().toLower();
    // Parameters are already cut off and the case lowered, so "Application/JSON; charset=utf-8"
    // passes, as does a type like application/vnd.pgrst.object+json.
    const bool json = type == "application/json" || (type.startsWith("application/") && type.endsWith("+json"));
    if (!type.isEmpty() && !json)
        throw RestException(errors::unsupportedMediaType(type));
}

// The order of steps matters: the query bytes are checked before the items are decoded, the
// preferences come before the action because the resolution turns a POST into an upsert, and the
// query is parsed before the payload because `columns` relaxes the check on keys.
ApiRequest parseApiRequest(const HttpRequest &request, const QString &path, const RestLimits &limits)
{
    ApiRequest api;
    api.limits = limits;
    api.method = request.method;
    api.rawBody = request.body;
    checkBodyMediaType(request);
    // Filters, columns and arguments all end up as SQL text: bad bytes are refused, never replaced or cut.
    if (!request.queryIsText())
        throw RestException(errors::queryNotText());
    api.queryItems = request.queryItems();
    api.prefer = parsePreferences(request.headerValues("prefer"));
    if (api.prefer.strict && !api.prefer.invalid.isEmpty())
        throw RestException(errors::invalidPreferences(api.prefer.invalid));
    api.singular = request.header("accept").contains(kObjectMediaType);

    const bool isCall = path.startsWith(u"rpc/");
    // "rpc/" is four characters long, so "rpc/add" gives the target "add".
    api.target = isCall ? path.mid(4) : path;
    const QByteArray &method = request.method;
    if (isCall) {
        if (method != "GET" && method != "HEAD" && method != "POST")
            throw RestException(errors::unsupportedMethod(method));
        api.action = Action::Call;
    } else if (method == "GET" || method == "HEAD") {
        api.action = Action::Read;
    } else if (method == "POST") {
        api.action = api.prefer.resolution == Resolution::None ? Action::Insert : Action::Upsert;
    } else if (method == "PUT") {
        api.action = Action::Upsert;
        api.put = true;
    } else if (method == "PATCH") {
        api.action = Action::Update;
    } else if (method == "DELETE") {
        api.action = Action::Delete;
    } else {
        throw RestException(errors::unsupportedMethod(method));
    }
    const bool reads = method == "GET" || method == "HEAD";
    // Reads name their schema in Accept-Profile; the other methods, DELETE and a POST call
    // included, name it in Content-Profile.
    checkProfile(request, reads ? "accept-profile" : "content-profile");
    parseRange(request, api);

    if (api.action == Action::Call) {
        // Only a POST call takes arguments from its body; for GET and HEAD they come from the
        // query string, which the planner parses once it knows the argument names.
        if (!reads && !api.rawBody.trimmed().isEmpty()) {
            const QJsonDocument document = parseJson(api.rawBody);
            if (!document.isObject())
                throw RestException(errors::invalidBody(QStringLiteral("Empty or invalid json")));
            api.arguments = document.object();
        }
        return api;
    }
    QueryReading reading{.maxFilters = limits.filters};
    api.query = parseQuery(api.queryItems, {}, reading);
    enforceRequestLimits(api.query, limits);
    if (api.action == Action::Insert || api.action == Action::Upsert || api.action == Action::Update)
        parsePayload(api);
    return api;
}

} // namespace korvan::gateway::rest
