#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace supabase {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Case-insensitive lookup in a header list; empty when absent.
[[nodiscard]] QByteArray headerValue(const HeaderList &headers, const QByteArray &name);

// A request as a plain value: every builder of this library produces one of these, and only the
// transport turns it into network traffic.
struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    HeaderList headers;
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
    bool operator==(const HttpRequest &) const = default;
};

struct HttpResponse
{
    int status = 0;
    QByteArray reasonPhrase;
    HeaderList headers;
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray &name) const { return headerValue(headers, name); }
    [[nodiscard]] bool ok() const { return status >= 200 && status < 300; }
    bool operator==(const HttpResponse &) const = default;
};

// Told of every write to the data (a request of any method but GET and HEAD, but the session's own) when it is sent,
// and again when its answer or failure arrived: a program counts the writes on their way, say, so as not to end in
// the middle of one, nor after one that did not arrive.
class WriteWatcher
{
public:
    virtual ~WriteWatcher() = default;
    virtual void writeSent() = 0;
    // Succeeded when the server answered it with success (2xx); a refusal, a connection that failed and a server
    // silent past the timeout are failures.
    virtual void writeEnded(bool succeeded) = 0;

protected:
    WriteWatcher() = default;
    WriteWatcher(const WriteWatcher &) = default;
    WriteWatcher &operator=(const WriteWatcher &) = default;
};

// What a request that may change something changes: the data (rows, files, what a function does), or only the
// session and its account (a sign-in, sign-up, refresh of its token, sign-out, new password), which is no save a
// program waits for before it ends.
enum class WriteOf { data, session };

// Sends one request and hands back whatever HTTP answer came (any status). Throws
// NetworkException when the connection failed or the server stayed silent longer than the timeout
// (silence, not total time: a long download that keeps moving is not cut).
class HttpTransport final : public QObject
{
    Q_OBJECT
public:
    explicit HttpTransport(std::chrono::milliseconds timeout, QObject *parent = nullptr);
    ~HttpTransport() override;

    [[nodiscard]] std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request, WriteOf writeOf = WriteOf::data);

    // Grows when a request that may change something (any method but GET and HEAD) is sent, and again when
    // its answer or failure arrives. A read sent before either step may not see what the write changed: a
    // write still in flight can commit after the read was served.
    [[nodiscard]] quint64 writeSteps() const { return m_writeSteps; }

    // The watcher told of every write to the data sent from now on; a write already on its way ends with the watcher
    // it began with.
    void watchWrites(std::shared_ptr<WriteWatcher> watcher) { m_watcher = std::move(watcher); }

private:
    QPointer<QNetworkAccessManager> m_network; // gone once the application has ended
    std::chrono::milliseconds m_timeout;
    quint64 m_writeSteps = 0;
    std::shared_ptr<WriteWatcher> m_watcher;
};

} // namespace supabase
