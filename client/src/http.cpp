#include "supabase/http.h"

#include "supabase/exceptions.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <coroutine>
#include <memory>
#include <vector>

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
}

// The answer of a read that later identical reads wait for instead of sending their own.
struct HttpTransport::SharedRead
{
    std::optional<HttpResponse> response;
    std::exception_ptr failure;
    std::vector<std::coroutine_handle<>> waiting;

    [[nodiscard]] bool settled() const { return response || failure; }

    // Each waiter resumes from the event loop, on a stack of its own, even when the transport is gone by then:
    // after resuming it touches only this answer.
    void wakeWaiting()
    {
        for (const std::coroutine_handle<> handle : std::exchange(waiting, {}))
            QTimer::singleShot(0, [handle] { handle.resume(); });
    }
};

HttpTransport::~HttpTransport()
{
    // Reads still waiting on a shared answer would otherwise never resume.
    const auto reads = m_readsOut.values();
    m_readsOut.clear();
    for (const std::shared_ptr<SharedRead> &read : reads) {
        read->failure =
            std::make_exception_ptr(NetworkException(QStringLiteral("The backend client was closed"), false));
        read->wakeWaiting();
    }
}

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

[[nodiscard]] QByteArray readKey(const HttpRequest &request)
{
    QByteArray key = request.method + ' ' + request.url.toEncoded();
    for (const auto &[name, value] : request.headers)
        key += '\n' + name.toLower() + ':' + value;
    return key;
}

} // namespace

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request)
{
    if ((request.method == "GET" || request.method == "HEAD") && request.body.isEmpty()) {
        QByteArray key = readKey(request);
        return shareRead(std::move(request), std::move(key));
    }
    return exchange(std::move(request));
}

QCoro::Task<HttpResponse> HttpTransport::shareRead(HttpRequest request, QByteArray key)
{
    if (const std::shared_ptr<SharedRead> out = m_readsOut.value(key)) {
        struct Settled
        {
            SharedRead &read;
            [[nodiscard]] bool await_ready() const noexcept { return read.settled(); }
            void await_suspend(std::coroutine_handle<> waiting) const { read.waiting.push_back(waiting); }
            void await_resume() const noexcept {}
        };
        co_await Settled{*out};
        if (out->failure)
            std::rethrow_exception(out->failure);
        co_return *out->response;
    }

    const auto read = std::make_shared<SharedRead>();
    m_readsOut.insert(key, read);
    const QPointer<HttpTransport> self(this);
    try {
        read->response = co_await exchange(std::move(request));
    } catch (...) {
        read->failure = std::current_exception();
    }
    // Taken off before anyone resumes, so a read sent by a resumed waiter goes out afresh.
    if (self && m_readsOut.value(key) == read)
        m_readsOut.remove(key);
    read->wakeWaiting();
    if (read->failure)
        std::rethrow_exception(read->failure);
    co_return *read->response;
}

QCoro::Task<HttpResponse> HttpTransport::exchange(HttpRequest request)
{
    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setTransferTimeout(static_cast<int>(m_timeout.count()));
    // Redirects are answers of their own on these protocols (e.g. link verification); never follow them.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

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
    response.body = reply->readAll();
    co_return response;
}

} // namespace supabase
