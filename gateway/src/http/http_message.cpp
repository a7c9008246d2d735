/*
 * Looks up headers, decodes query strings and builds common responses for the plain request and
 * response structs. Lookups scan the header list in order without regard to case, and the query is
 * decoded afresh from its raw form on each call, so nothing is cached that could go stale.
 */
#include "http/http_message.h"

#include <QUrl>

namespace korvan::gateway {

namespace {
bool sameName(const QByteArray &a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

QByteArray HttpRequest::header(QByteArrayView name) const
{
    // The first match wins. An absent header and one sent with an empty value both come back
    // empty; hasHeader() tells them apart.
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

QList<QByteArray> HttpRequest::headerValues(QByteArrayView name) const
{
    QList<QByteArray> values;
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            values.append(value);
    }
    return values;
}

bool HttpRequest::hasHeader(QByteArrayView name) const
{
    for (const auto &header : headers) {
        if (sameName(header.first, name))
            return true;
    }
    return false;
}

QString decodeQueryComponent(QByteArrayView encoded)
{
    QByteArray text = encoded.toByteArray();
    // Plus signs must go before percent-decoding, or an encoded plus would turn into a blank as
    // well: "a+b%2Bc" becomes "a b+c".
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}

QList<QPair<QString, QString>> HttpRequest::queryItems() const
{
    QList<QPair<QString, QString>> items;
    if (rawQuery.isEmpty())
        return items;
    // Splitting comes before decoding, so an encoded %26 or %3D stays inside its name or value.
    // The first '=' divides a pair: "a=b=c" gives "a" and "b=c".
    for (const QByteArray &pair : rawQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            items.append({decodeQueryComponent(pair), QString()});
        else
            items.append({decodeQueryComponent(pair.left(eq)), decodeQueryComponent(pair.mid(eq + 1))});
    }
    return items;
}

QString HttpRequest::queryValue(QStringView key) const
{
    for (const auto &[name, value] : queryItems()) {
        if (name == key)
            return value;
    }
    return {};
}

bool HttpRequest::queryIsText() const
{
    QByteArray text = rawQuery;
    // Checked on the decoded bytes, because a conversion to QString would already have replaced
    // the invalid ones.
    text.replace('+', ' ');
    // Separators are ASCII, so the whole string is UTF-8 exactly when each of its items is.
    const QByteArray decoded = QByteArray::fromPercentEncoding(text);
    return decoded.isValidUtf8() && !decoded.contains('\0');
}

HttpResponse &HttpResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Overwrites the first match where it stands, so setting a name twice leaves one header, in
    // its old place and spelling.
    for (auto &header : headers) {
        if (sameName(header.first, name)) {
            header.second = value;
            return *this;
        }
    }
    headers.append({name, value});
    return *this;
}

QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (sameName(key, name))
            return value;
    }
    return {};
}

HttpResponse HttpResponse::json(int status, const QJsonDocument &document)
{
    return json(status, document.toJson(QJsonDocument::Compact));
}

HttpResponse HttpResponse::json(int status, const QByteArray &jsonText)
{
    HttpResponse response;
    response.status = status;
    response.body = jsonText;
    response.setHeader("Content-Type", "application/json; charset=utf-8");
    return response;
}

HttpResponse HttpResponse::empty(int status)
{
    HttpResponse response;
    response.status = status;
    return response;
}

} // namespace korvan::gateway
