#pragma once

#include "common/stop_signal.h"

#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

namespace korvan::gateway {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// A request as the gateway's stages see it: plain data, detached from the HTTP library and its socket.
struct HttpRequest
{
    QByteArray method;   // upper case: GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS
    QString path;        // percent-decoded path, e.g. /rest/v1/stores
    QByteArray rawPath;  // the path exactly as sent, still percent-encoded
    QByteArray rawQuery; // the query string as sent, without '?', still percent-encoded
    HeaderList headers;  // names in lower case, in arrival order
    QByteArray body;
    QHostAddress remote;
    // Raised when the client closes its connection before the answer is written.
    std::shared_ptr<StopSignal> hangUp = std::make_shared<StopSignal>();

    [[nodiscard]] QByteArray header(QByteArrayView name) const;
    [[nodiscard]] QList<QByteArray> headerValues(QByteArrayView name) const;
    [[nodiscard]] bool hasHeader(QByteArrayView name) const;
    // Decoded query pairs in order; '+' means a blank, as PostgREST reads it.
    [[nodiscard]] QList<QPair<QString, QString>> queryItems() const;
    [[nodiscard]] QString queryValue(QStringView key) const;
    // Whether the decoded query string is text that a database holds whole: UTF-8 without a NUL. queryItems()
    // shows bad bytes as replacement characters, and a NUL would cut a value short on its way to PostgreSQL.
    [[nodiscard]] bool queryIsText() const;
};

struct HttpResponse
{
    int status = 200;
    HeaderList headers;
    QByteArray body;

    HttpResponse &setHeader(const QByteArray &name, const QByteArray &value);
    [[nodiscard]] QByteArray header(QByteArrayView name) const;

    [[nodiscard]] static HttpResponse json(int status, const QJsonDocument &document);
    [[nodiscard]] static HttpResponse json(int status, const QByteArray &jsonText);
    [[nodiscard]] static HttpResponse empty(int status);
};

// Percent-decoding with '+' as a blank, like a form-encoded query string.
[[nodiscard]] QString decodeQueryComponent(QByteArrayView encoded);

} // namespace korvan::gateway
