#pragma once

#include "http_request_reader.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

namespace korvan::testing {

// A backend on the loopback interface that keeps every request waiting until the test answers it: how a
// page is closed while its save is on its way, and the answer then let in.
class HeldBackend final : public QObject
{
public:
    // The JSON body that answers a request, by its line ("PATCH /rest/v1/tickets?id=eq.t1 HTTP/1.1") and body.
    using Answer = std::function<QByteArray(const ReceivedRequest &)>;

    explicit HeldBackend(Answer answer, QObject *parent = nullptr);

    [[nodiscard]] QUrl url() const;
    // "METHOD path" of every request received, in order.
    [[nodiscard]] const QStringList &requests() const { return m_requests; }
    // Whether a request whose "METHOD path" holds the text is waiting for its answer.
    [[nodiscard]] bool holds(const QString &text) const;
    // Answers every request waiting now.
    void answerHeld();

private:
    struct Waiting
    {
        QPointer<QTcpSocket> socket;
        ReceivedRequest request;
    };

    void read(QTcpSocket *socket);

    QTcpServer m_server;
    Answer m_answer;
    QStringList m_requests;
    QList<Waiting> m_waiting;
};

} // namespace korvan::testing
