/*
 * Writes each HTTP request by hand to a socket of its own and collects the answers by index. start
 * queues the connection and the bytes, and the socket's signals later fill in the Call while the
 * thread's event loop runs. finish or hangUp marks a call done, which is what waitAll waits for.
 */
#include "parallel_requests.h"

#include <QUrl>

#include <algorithm>

namespace korvan::gateway::testing {

ParallelRequests::~ParallelRequests() = default;

int ParallelRequests::start(const QByteArray &method, const QString &url, const Headers &headers,
                            const QByteArray &body)
{
    const QUrl target(url);
    auto call = std::make_unique<Call>();
    // Stays valid for the lambdas while m_calls grows, as the Call itself never moves.
    Call *raw = call.get();
    call->socket = std::make_unique<QTcpSocket>();
    QByteArray request = method + ' ' + target.path(QUrl::FullyEncoded).toUtf8();
    if (target.hasQuery())
        request += '?' + target.query(QUrl::FullyEncoded).toUtf8();
    // The server closing the connection ends the answer, so the body needs no parsing by length.
    request += " HTTP/1.1\r\nHost: " + target.host().toUtf8() +
               "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto &[name, value] : headers)
        request += name + ": " + value + "\r\n";
    request += "\r\n" + body;
    const auto finish = [raw] {
        if (raw->done)
            return;
        // Set first so that a disconnect after an error changes nothing. elapsedMs thus runs to
        // the end of the connection, not to the first byte.
        raw->done = true;
        raw->received += raw->socket->readAll();
        raw->answer.elapsedMs = raw->clock.elapsed();
        const qsizetype headerEnd = raw->received.indexOf("\r\n\r\n");
        if (raw->received.startsWith("HTTP/1.1 ") && headerEnd > 0) {
            raw->answer.status = raw->received.mid(9, 3).toInt();
            raw->answer.body = raw->received.mid(headerEnd + 4);
        }
    };
    QObject::connect(raw->socket.get(), &QTcpSocket::readyRead, raw->socket.get(),
                     [raw] { raw->received += raw->socket->readAll(); });
    QObject::connect(raw->socket.get(), &QTcpSocket::disconnected, raw->socket.get(), finish);
    QObject::connect(raw->socket.get(), &QTcpSocket::errorOccurred, raw->socket.get(), finish);
    call->clock.start();
    // The port must be in the URL, as port() is -1 otherwise. The write that follows is buffered
    // until the connection stands.
    call->socket->connectToHost(target.host(), quint16(target.port()));
    call->socket->write(request);
    m_calls.push_back(std::move(call));
    return int(m_calls.size()) - 1;
}

void ParallelRequests::hangUp(int index)
{
    Call &call = *m_calls.at(index);
    // Must come before abort, whose disconnected signal would otherwise let finish record an
    // answer.
    call.done = true;
    call.socket->abort();
}

void ParallelRequests::waitAll(int timeoutMs)
{
    (void)waitUntil(
        [this] { return std::all_of(m_calls.begin(), m_calls.end(), [](const auto &call) { return call->done; }); },
        std::chrono::milliseconds(timeoutMs));
}

} // namespace korvan::gateway::testing
