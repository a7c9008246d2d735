/*
 * Turns the result of a planned statement into the HTTP response. renderResult() picks the
 * renderer by plan kind, and each reads fixed columns of row 0, so their order must match the SQL
 * that was run. A read has total, row count and body; a mutation has row count, inserted flag,
 * body and key. Results that break the request's terms leave as a RestException instead of a
 * response.
 */
#include "rest/rest_response.h"

#include "rest/rest_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace korvan::gateway::rest {

namespace {

constexpr QByteArrayView kObjectContentType = "application/vnd.pgrst.object+json; charset=utf-8";

// A one-element JSON array as produced by json_agg, without its brackets.
QByteArray firstElement(const QByteArray &array)
{
    // Cuts one character off each end, so [{"a":1}] becomes {"a":1}. The text is not parsed: two
    // elements would come out joined by their comma.
    return array.trimmed().mid(1).chopped(1).trimmed();
}

HttpResponse withBody(int status, const QByteArray &body, bool object)
{
    HttpResponse response = HttpResponse::json(status, body);
    if (object)
        response.setHeader("Content-Type", kObjectContentType.toByteArray());
    return response;
}

// `total` is the counted number of rows, or "*" when nobody counted.
QByteArray rangeHeader(qint64 offset, qint64 rows, const QByteArray &totalText)
{
    if (rows <= 0)
        return "*/" + totalText;
    // Both ends are inclusive: offset 10 with 5 rows of 42 gives 10-14/42.
    return QByteArray::number(offset) + '-' + QByteArray::number(offset + rows - 1) + '/' + totalText;
}

QByteArray locationFor(const QString &table, const QByteArray &keyRow)
{
    const QJsonObject key = QJsonDocument::fromJson(keyRow).object();
    QByteArrayList parts;
    for (auto it = key.constBegin(); it != key.constEnd(); ++it) {
        // QJsonDocument writes only arrays and objects, so a number is wrapped and the brackets
        // cut off again: 7 becomes [7], then 7. Strings skip this, as they would gain quotes. The
        // key {"id":7} of orders gives /orders?id=eq.7.
        const QString value =
            it.value().isString()
                ? it.value().toString()
                : QString::fromUtf8(QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact))
                      .mid(1)
                      .chopped(1);
        parts.append(QUrl::toPercentEncoding(it.key()) + "=eq." + QUrl::toPercentEncoding(value));
    }
    return '/' + QUrl::toPercentEncoding(table) + '?' + parts.join('&');
}

HttpResponse renderRead(const Plan &plan, const ApiRequest &request, const PgResult &result)
{
    // SQL null means that no count was asked for, which differs from a count of 0.
    const std::optional<QByteArray> totalText = result.nullableValue(0, 0);
    const bool counted = totalText.has_value();
    const qint64 total = counted ? totalText->toLongLong() : 0;
    const qint64 rows = result.value(0, 1).toLongLong();
    const QByteArray body = result.value(0, 2);
    if (plan.objectResult)
        return withBody(200, rows == 0 ? QByteArray("null") : firstElement(body), false);
    if (request.singular) {
        if (rows != 1)
            throw RestException(errors::singularity(rows));
        return withBody(200, firstElement(body), true);
    }
    // An offset equal to the total passes and yields an empty page; only one beyond it is refused.
    // Without a count this can't be told.
    if (counted && plan.offset > total) {
        throw RestException(errors::invalidRange(
            QStringLiteral("Requested range not satisfiable"),
            QStringLiteral("An offset of %1 was requested, but there are only %2 rows.").arg(plan.offset).arg(total)));
    }
    // 5 rows of 42 give 206; an uncounted read gives 200 however many rows were left out.
    const bool partial = counted && rows < total;
    HttpResponse response = withBody(partial ? 206 : 200, body, false);
    response.setHeader("Content-Range", rangeHeader(plan.offset, rows, counted ? *totalText : QByteArray("*")));
    return response;
}

HttpResponse renderMutation(const Plan &plan, const ApiRequest &request, const PgResult &result)
{
    const bool bare = plan.kind == Plan::Kind::BareMutation;
    // A bare mutation returns no row to read, so its count comes from the command itself and it is
    // taken as having inserted.
    const qint64 rows = bare ? result.affectedRows() : result.value(0, 0).toLongLong();
    const bool inserted = bare || result.value(0, 1) == "t";
    const QByteArray total = request.prefer.count ? QByteArray::number(rows) : QByteArray("*");
    const bool representation = request.prefer.returning == ReturnPreference::Representation || request.singular;
    const bool inserting = request.action == Action::Insert || request.action == Action::Upsert;

    int status = 0;
    if (request.put)
        status = representation ? 200 : 204;
    else if (inserting)
        status = request.prefer.resolution == Resolution::MergeDuplicates && !inserted && rows > 0 ? 200 : 201;
    else
        status = representation ? 200 : 204;

    HttpResponse response = HttpResponse::empty(status);
    if (representation) {
        // The count comes from the result, so the statement has already run when this throws.
        if (request.singular && rows != 1)
            throw RestException(errors::singularity(rows));
        const QByteArray body = result.value(0, 2);
        response = withBody(status, request.singular ? firstElement(body) : body, request.singular);
    }
    if (request.action == Action::Update)
        response.setHeader("Content-Range", rangeHeader(0, rows, total));
    else
        response.setHeader("Content-Range", rangeHeader(0, 0, total));
    if (request.prefer.returning == ReturnPreference::HeadersOnly && !bare && !result.isNull(0, 3))
        response.setHeader("Location", locationFor(request.target, result.value(0, 3)));
    return response;
}

} // namespace

qint64 affectedRowCount(const Plan &plan, const PgResult &result)
{
    // Same two sources as in renderMutation(), but a result without rows counts as 0.
    if (plan.kind == Plan::Kind::BareMutation)
        return result.affectedRows();
    return result.rowCount() > 0 ? result.value(0, 0).toLongLong() : 0;
}

HttpResponse renderResult(const Plan &plan, const ApiRequest &request, const PgResult &result)
{
    HttpResponse response;
    switch (plan.kind) {
    case Plan::Kind::Read:
        response = renderRead(plan, request, result);
        break;
    case Plan::Kind::Mutation:
    case Plan::Kind::BareMutation:
        response = renderMutation(plan, request, result);
        break;
    case Plan::Kind::Scalar:
        // A function returning SQL null answers with the JSON text null, not an empty body.
        response = withBody(200, result.nullableValue(0, 0).value_or("null"), false);
        break;
    case Plan::Kind::Void:
        response = HttpResponse::empty(204);
        break;
    }
    if (!request.prefer.applied.isEmpty())
        response.setHeader("Preference-Applied", request.prefer.applied.join(u", ").toUtf8());
    return response;
}

} // namespace korvan::gateway::rest
