/*
 * Sends one HTTP request through a QNetworkAccessManager and turns its asynchronous reply into a
 * return value: a local event loop runs until the reply finishes or the wait is over. Status,
 * headers and body are then copied out, so the Reply does not depend on the network objects.
 */
#include "blocking_http.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace korvan::testing {

QByteArray Reply::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        // When a header occurs more than once, the first one received wins.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

Reply send(const QByteArray &method, const QString &url, const Headers &headers, const QByteArray &body,
           std::chrono::milliseconds wait)
{
    // Created at the first call and kept for the life of the process, so later calls must come
    // from the same thread.
    static QNetworkAccessManager *manager = new QNetworkAccessManager;
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // A custom HEAD would make the manager wait for the body that Content-Length announces.
    QNetworkReply *reply =
        method == "HEAD" ? manager->head(request) : manager->sendCustomRequest(request, method, body);
    QEventLoop loop;
    QTimer::singleShot(wait, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    Reply result;
    if (!reply->isFinished()) {
        reply->abort();
        reply->deleteLater();
        return result;
    }
    // Without an HTTP response, as after a refused connection, the attribute is invalid and toInt
    // gives 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    result.body = reply->readAll();
    reply->deleteLater();
    return result;
}

} // namespace korvan::testing
