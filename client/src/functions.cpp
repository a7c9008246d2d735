/*
 * Calls edge functions: invoke builds a request from the name, options and the client's headers, a
 * coroutine sends it, and parseResponse turns the answer into a result or a FunctionException.
 * Building and parsing are plain functions that touch neither the network nor the client.
 */
#include "supabase/functions.h"

#include "json_util.h"
#include "supabase/client.h"
#include "supabase/exceptions.h"

#include <QJsonObject>

#include <utility>

namespace supabase {

namespace functions {

namespace {

// Drops parameters and case, so "Application/JSON; charset=utf-8" compares equal to
// "application/json".
QByteArray mediaType(const QByteArray &contentType)
{
    return contentType.split(';').first().trimmed().toLower();
}

// An empty JSON body gives an empty string, while JSON that does not parse gives null. Binary data
// also gives null, and its bytes are found in the result's body. Other types, or none at all, are
// read as UTF-8 text.
QJsonValue decode(const QByteArray &contentType, const QByteArray &body)
{
    const QByteArray type = mediaType(contentType);
    if (type == "application/json")
        return body.trimmed().isEmpty() ? QJsonValue(QString()) : detail::parseJson(body).value_or(QJsonValue());
    if (type == "application/octet-stream")
        return QJsonValue::Null;
    return QString::fromUtf8(body);
}

QString messageOf(const QJsonValue &details, const QString &fallback)
{
    if (details.isString() && !details.toString().trimmed().isEmpty())
        return details.toString().trimmed();
    const QJsonObject object = details.toObject();
    for (const char *key : {"message", "error", "msg"}) {
        if (const QJsonValue value = object.value(QLatin1String(key)); value.isString() && !value.toString().isEmpty())
            return value.toString();
    }
    return fallback;
}

} // namespace

HttpRequest buildRequest(const QUrl &functionsBase, const QString &name, const InvokeOptions &options,
                         const HeaderList &commonHeaders)
{
    HttpRequest request;
    request.method = options.method;
    // Encoding the name keeps it a single path segment: a slash in it becomes %2F.
    request.url = QUrl::fromEncoded(functionsBase.toEncoded() + '/' + QUrl::toPercentEncoding(name));
    request.headers = commonHeaders;
    if (const auto *json = std::get_if<QJsonValue>(&options.body)) {
        // A JSON string is sent as its bare text without quotes; other JSON values are serialized.
        const bool text = json->isString();
        request.headers.emplaceBack("Content-Type", text ? "text/plain" : "application/json");
        request.body = text ? json->toString().toUtf8() : detail::toJsonBytes(*json);
    } else if (const auto *bytes = std::get_if<QByteArray>(&options.body)) {
        request.headers.emplaceBack("Content-Type", "application/octet-stream");
        request.body = *bytes;
    }
    // Applied last so that the caller's headers win. Names are matched without regard to case, so
    // "content-type" replaces the Content-Type set above instead of being sent beside it.
    for (const auto &[header, value] : options.headers) {
        request.headers.removeIf(
            [&](const auto &pair) { return pair.first.compare(header, Qt::CaseInsensitive) == 0; });
        request.headers.emplaceBack(header, value);
    }
    return request;
}

FunctionResponse parseResponse(const HttpResponse &response)
{
    FunctionResponse result;
    result.status = response.status;
    result.contentType = response.header("Content-Type");
    result.body = response.body;
    result.data = decode(result.contentType, response.body);
    const QString reason = QString::fromUtf8(response.reasonPhrase);
    // Checked before the status, so an answer marked this way throws even with status 200. The
    // body is decoded earlier because both exceptions carry it.
    if (response.header("x-relay-error").trimmed().toLower() == "true")
        throw FunctionException(QStringLiteral("Relay Error invoking the Edge Function"), response.status, result.data,
                                reason);
    if (!response.ok())
        throw FunctionException(messageOf(result.data, QStringLiteral("Edge Function returned a non-2xx status code")),
                                response.status, result.data, reason);
    return result;
}

} // namespace functions

FunctionsClient::FunctionsClient(QPointer<Client> client) : m_client(std::move(client)) {}

namespace {

// Takes its arguments by value, so the coroutine frame owns them across the await. The client is
// not touched after the answer has arrived.
QCoro::Task<FunctionResponse> invokeFunction(QPointer<Client> client, HttpRequest request)
{
    const HttpResponse response = co_await client->transport().send(std::move(request));
    co_return functions::parseResponse(response);
}

} // namespace

// Not a coroutine itself: name and options are read before it returns, so the caller need not keep
// them alive until the answer comes. For the same reason a vanished client throws at the call, not
// at the await.
QCoro::Task<FunctionResponse> FunctionsClient::invoke(const QString &name, const InvokeOptions &options) const
{
    if (!m_client)
        throw Exception(QStringLiteral("The backend client no longer exists"));
    return invokeFunction(m_client, functions::buildRequest(m_client->serviceUrl(QStringLiteral("functions")), name,
                                                            options, m_client->commonHeaders()));
}

} // namespace supabase
