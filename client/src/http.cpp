#include "supabase/http.h"

#include "supabase/exceptions.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace supabase {

QByteArray headerValue(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpTransport::HttpTransport(std::chrono::milliseconds timeout, QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)), m_timeout(timeout)
{
    // A program closed while a request is still awaited keeps that coroutine, and this transport with it,
    // for good: the event loop that would resume it is gone. The network's own thread must still end with
    // the application, or an event arriving on it late meets a Qt already torn down and the program
    // crashes on its way out.
    if (const QCoreApplication *application = QCoreApplication::instance();
        application && application->thread() == thread())
        connect(application, &QObject::destroyed, m_network, [this] { delete m_network; });
}

HttpTransport::~HttpTransport() = default;

namespace {

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

QString failureText(const HttpRequest &request, const QNetworkReply &reply, bool timedOut)
{
    const QString target = request.url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
    if (timedOut)
        return QStringLiteral("No answer from %1 within the time limit").arg(target);
    return QStringLiteral("Network error reaching %1: %2").arg(target, reply.errorString());
}

} // namespace

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request, WriteOf writeOf)
{
    const bool writes = request.method != "GET" && request.method != "HEAD";
    const std::shared_ptr<WriteWatcher> watcher = writes && writeOf == WriteOf::data ? m_watcher : nullptr;
    if (writes)
        ++m_writeSteps;
    if (watcher)
        watcher->writeSent();
    // Failed until an answer of success came: every throw below ends the write in failure.
    bool succeeded = false;
    const auto answered = qScopeGuard([this, writes, watcher, &succeeded] {
        if (writes)
            ++m_writeSteps;
        if (watcher)
            watcher->writeEnded(succeeded);
    });
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setTransferTimeout(static_cast<int>(m_timeout.count()));
    // Redirects are answers of their own on these protocols (e.g. link verification); never follow them.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    if (!m_network)
        throw NetworkException(QStringLiteral("The application has ended"), false);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        request.method == "HEAD" ? m_network->head(networkRequest)
                                 : m_network->sendCustomRequest(networkRequest, request.method, request.body));
    // The transfer timeout counts silence, not total time, so a long download that keeps moving is
    // never cut while a server that stops answering always is.
    if (!reply->isFinished())
        co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const bool timedOut =
            reply->error() == QNetworkReply::TimeoutError || reply->error() == QNetworkReply::OperationCanceledError;
        throw NetworkException(failureText(request, *reply, timedOut), timedOut);
    }

    HttpResponse response;
    response.status = status.toInt();
    response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    // The whole answer is in the reply by now. Reading it by its known size gives a buffer of exactly that size,
    // where readAll, reading in steps of unknown length, leaves every body holding 16 KB of room it never uses.
    response.body = reply->read(reply->bytesAvailable());
    succeeded = response.ok();
    co_return response;
}

} // namespace supabase
