/*
 * Relays bytes between each client and a gateway connection of its own, looking into the client's
 * chunks only to find request lines. Each line found is recorded and put to the rules, which may
 * fail, hold or delay the chunk it came in. Held work waits in one list as closures, run by
 * releaseHeld(). Answers from the gateway pass back unchanged.
 */
#include "loopback_proxy.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace korvan::testing {

namespace {

QByteArray failureAnswer(int status)
{
    const QByteArray body = QJsonDocument(QJsonObject{{"code", "PGRST000"},
                                                      {"message", "injected failure"},
                                                      {"details", QJsonValue::Null},
                                                      {"hint", QJsonValue::Null}})
                                .toJson(QJsonDocument::Compact);
    // A status of 503 starts the answer with "HTTP/1.1 503 Injected". The length is that of the
    // serialized body, and the announced close matches the disconnect that follows the write in
    // accept().
    return "HTTP/1.1 " + QByteArray::number(status) +
           " Injected\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// One client connection and its connection to the gateway; chunks keep their order even when one
// of them is held back.
struct Relay
{
    // Both sockets can be deleted while a timer or a held closure still shares this relay, so the
    // pointers turn null by themselves and are checked before a late use.
    QPointer<QTcpSocket> client;
    QPointer<QTcpSocket> upstream;
    // Bytes the client sent before the gateway connection was up, written in one go once it is.
    QByteArray waitingForUpstream;
    // The earliest time, in milliseconds since the epoch, at which the next chunk may go up. It
    // never moves back.
    qint64 releaseAt = 0;
    // Bytes held back until the test lets them go; what follows them on the connection waits behind them.
    bool holding = false;
    QByteArray held;
};

} // namespace

LoopbackProxy::LoopbackProxy(QUrl upstream, QObject *parent) : QObject(parent), m_upstream(std::move(upstream))
{
    m_server.listen(QHostAddress::LocalHost, 0);
    // Kept because the system chose the port and a closed server no longer reports it; listening
    // again needs the same one for url() to stay valid.
    m_port = m_server.serverPort();
    connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
}

QUrl LoopbackProxy::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_port);
    return url;
}

void LoopbackProxy::setRefusing(bool refusing)
{
    if (!refusing) {
        if (!m_server.isListening())
            m_server.listen(QHostAddress::LocalHost, m_port);
        return;
    }
    m_server.close();
    // Accepted sockets are direct children of the server. Their gateway sockets are children of
    // the clients, so they are left out here and go when their client is deleted.
    for (QTcpSocket *client : m_server.findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly)) {
        client->abort();
        client->deleteLater();
    }
}

bool LoopbackProxy::holds(const QString &text) const
{
    return std::any_of(m_held.begin(), m_held.end(), [&text](const Held &held) { return held.request.contains(text); });
}

void LoopbackProxy::releaseHeld()
{
    // The list is emptied before the first closure runs, so nothing a release sets off can change
    // the list being walked.
    for (const Held &held : std::exchange(m_held, {}))
        held.release();
}

void LoopbackProxy::releaseHeld(const QString &text)
{
    QList<Held> going;
    // Matching entries are moved out first and run afterwards, in the order they were held; the
    // others keep their order too.
    for (auto held = m_held.begin(); held != m_held.end();) {
        if (held->request.contains(text)) {
            going.append(*held);
            held = m_held.erase(held);
        } else {
            ++held;
        }
    }
    for (const Held &held : going)
        held.release();
}

void LoopbackProxy::accept()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        auto relay = std::make_shared<Relay>();
        relay->client = client;
        // Owned by the client socket, so the gateway connection ends with the client's.
        relay->upstream = new QTcpSocket(client);
        QTcpSocket *upstream = relay->upstream;

        // The single way up to the gateway, for direct, delayed and released chunks alike. Bytes
        // are dropped once the gateway socket is gone.
        const auto sendUp = [relay](const QByteArray &bytes) {
            if (!relay->upstream)
                return;
            if (relay->upstream->state() == QAbstractSocket::ConnectedState)
                relay->upstream->write(bytes);
            else
                relay->waitingForUpstream += bytes;
        };
        connect(upstream, &QTcpSocket::connected, client,
                [relay] { relay->upstream->write(std::exchange(relay->waitingForUpstream, {})); });
        connect(upstream, &QTcpSocket::readyRead, client, [relay] {
            if (relay->client)
                relay->client->write(relay->upstream->readAll());
        });
        connect(upstream, &QTcpSocket::disconnected, client, [relay] {
            // Closes only after the bytes already written have gone out, so the end of an answer
            // is not cut off.
            if (relay->client)
                relay->client->disconnectFromHost();
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, client, [this, relay, sendUp] {
            // The optional "\r" is needed because "$" matches just before the "\n" in multiline
            // mode, which leaves the carriage return of an HTTP line to be consumed.
            static const QRegularExpression requestLine(
                QStringLiteral("^(GET|POST|PATCH|PUT|DELETE|HEAD|OPTIONS) (\\S+) HTTP/1\\.[01]\\r?$"),
                QRegularExpression::MultilineOption);
            const QByteArray bytes = relay->client->readAll();
            std::chrono::milliseconds delay{0};
            bool hold = false;
            QString heldRequest;
            auto matches = requestLine.globalMatch(QString::fromLatin1(bytes));
            while (matches.hasNext()) {
                const auto match = matches.next();
                m_requests.append(match.captured(1) + QLatin1Char(' ') + match.captured(2));
                const Rule rule = m_rules ? m_rules(match.captured(1), match.captured(2)) : Rule{};
                if (rule.failWithStatus) {
                    // Runs at once or from releaseHeld(), by which time the client may have left.
                    const auto refuse = [relay, status = rule.failWithStatus] {
                        if (!relay->client)
                            return;
                        relay->client->write(failureAnswer(status));
                        relay->client->disconnectFromHost();
                    };
                    if (rule.hold)
                        m_held.append(Held{m_requests.back(), refuse});
                    else
                        refuse();
                    // The whole chunk is dropped here, so nothing of it reaches the gateway, not
                    // even another request that came in it.
                    return;
                }
                // A chunk moves as one piece: of several requests in it the longest delay counts,
                // and the first one held gives its name to the hold.
                delay = std::max(delay, rule.delay);
                if (rule.hold && !hold) {
                    hold = true;
                    heldRequest = m_requests.back();
                }
            }
            // Checked after the loop, so requests arriving behind a held one are still recorded.
            // They join its bytes and get no entry of their own: releasing the first lets them all
            // go.
            if (relay->holding) {
                relay->held += bytes;
                return;
            }
            // A hold returns before the delay is looked at, so a rule that sets both only holds.
            if (hold) {
                relay->holding = true;
                relay->held = bytes;
                m_held.append(Held{heldRequest, [relay, sendUp] {
                                       relay->holding = false;
                                       sendUp(std::exchange(relay->held, {}));
                                   }});
                return;
            }
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // Keeps a later chunk from being due before an earlier one. With a first chunk at 1000
            // delayed by 200, releaseAt is 1200; a second at 1050 with no delay still gets 1200
            // and waits 150 ms.
            relay->releaseAt = std::max(relay->releaseAt, now + delay.count());
            if (relay->releaseAt <= now) {
                sendUp(bytes);
                return;
            }
            // The client is the timer's context, so a chunk still waiting is forgotten when the
            // client is deleted.
            QTimer::singleShot(std::chrono::milliseconds(relay->releaseAt - now), relay->client,
                               [sendUp, bytes] { sendUp(bytes); });
        });
        upstream->connectToHost(m_upstream.host(), static_cast<quint16>(m_upstream.port(80)));
    }
}

} // namespace korvan::testing
