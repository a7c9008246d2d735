#pragma once

#include "supabase/http.h"

#include <QFuture>
#include <QHash>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

template<typename T>
class QPromise;

namespace supabase {

class Client;

// Identical reads in flight at the same time share one request: the holders of a page that start together
// often ask for the same rows. A read joins another only while both belong to the same generation, which
// changes whenever a write is sent or answered and whenever a realtime frame is heard, so a read sent after a
// save, or after news of a change, never receives the answer of a read sent before it, even one sent while
// that save was still on its way. Answers are never kept once given.
class SharedReads final : public QObject
{
    Q_OBJECT
public:
    explicit SharedReads(HttpTransport *transport, QObject *parent = nullptr);

    // Sends a read of the client's tables through the client's own shared reads.
    [[nodiscard]] static QCoro::Task<HttpResponse> sendRead(Client &client, HttpRequest request);
    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request, quint64 generation);

private:
    struct Pending
    {
        quint64 generation = 0;
        quint64 serial = 0; // which request of this key
        QFuture<HttpResponse> answer;
    };

    QCoro::Task<> fetch(HttpRequest request, QByteArray key, quint64 serial,
                        std::shared_ptr<QPromise<HttpResponse>> promise);

    HttpTransport *m_transport;
    QHash<QByteArray, Pending> m_pending;
    quint64 m_sent = 0;
};

} // namespace supabase
