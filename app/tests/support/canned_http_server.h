#pragma once

#include "self_signed_tls.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>

#include <memory>

class QTcpSocket;

namespace korvan::testing {

// An HTTP (or https) endpoint on the loopback interface that gives one configured answer to every request and keeps
// what it was asked: a backend function, a storage call or a file download played without the stack.
class CannedHttpServer final : public QObject
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray reason = "OK"; // may be empty: an answer without a reason phrase
        QByteArray contentType = "application/json";
        QByteArray body;
        bool declareLength = true; // without it the body ends when the connection closes
        int chunks = 1;            // the body is sent in this many pieces, a few ms apart
        QByteArray contentRange;   // sent when set, as a REST read answers: "0-0/1" counts one row in all
    };
    struct Request
    {
        QByteArray line; // "POST /path HTTP/1.1"
        QByteArray body;
        [[nodiscard]] QByteArray path() const { return line.split(' ').value(1); }
    };

    explicit CannedHttpServer(Reply reply, QObject *parent = nullptr);
    // Over TLS with this server certificate and key: an https endpoint.
    CannedHttpServer(Reply reply, const QSslConfiguration &tls, QObject *parent = nullptr);

    void setReply(Reply reply) { m_reply = std::move(reply); }
    // A slow backend: from hold() on, requests are kept without an answer until letGo() answers them all.
    void hold() { m_holding = true; }
    void letGo();
    [[nodiscard]] QUrl url() const;
    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    [[nodiscard]] Request lastRequest() const { return m_requests.value(m_requests.size() - 1); }

private:
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket);

    void start();

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    bool m_holding = false;
    Reply m_reply;
    QList<Request> m_requests;
    QList<QPointer<QTcpSocket>> m_held;
};

} // namespace korvan::testing
