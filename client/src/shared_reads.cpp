/*
 * Lets equal reads that overlap in time wait on one transport request. A read looks up its key
 * among the pending ones and takes that future if the generation matches; otherwise it registers a
 * new entry and starts a fetch, which fills the promise, removes the entry and wakes the waiters.
 * Failures reach all of them as the same exception.
 */
#include "shared_reads.h"

#include "supabase/client.h"

#include <QPointer>
#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace supabase {

namespace {

// Everything the answer may depend on: the address with its query and every header (the caller's token among
// them).
QByteArray keyOf(const HttpRequest &request)
{
    QByteArray key = request.method + ' ' + request.url.toEncoded();
    for (const auto &[name, value] : request.headers)
        key += '\n' + name.toLower() + ": " + value;
    return key + "\n\n" + request.body;
}

} // namespace

SharedReads::SharedReads(HttpTransport *transport, QObject *parent) : QObject(parent), m_transport(transport) {}

QCoro::Task<HttpResponse> SharedReads::sendRead(Client &client, HttpRequest request)
{
    auto *shared = client.findChild<SharedReads *>(QString(), Qt::FindDirectChildrenOnly);
    if (!shared)
        shared = new SharedReads(&client.transport(), &client);
    // Adding the two counters gives one number that moves on when either of them steps.
    return shared->send(std::move(request), client.transport().writeSteps() + client.realtime().framesHeard());
}

QCoro::Task<HttpResponse> SharedReads::send(HttpRequest request, quint64 generation)
{
    const QByteArray key = keyOf(request);
    const auto found = m_pending.constFind(key);
    QFuture<HttpResponse> answer;
    if (found != m_pending.cend() && found->generation == generation) {
        answer = found->answer;
    } else {
        auto promise = std::make_shared<QPromise<HttpResponse>>();
        promise->start();
        answer = promise->future();
        const quint64 serial = ++m_sent;
        m_pending.insert(key, Pending{generation, serial, answer});
        // Not tied to this caller: the others waiting for the answer need it even when this one is gone.
        (void)fetch(std::move(request), key, serial, std::move(promise));
    }
    co_return co_await answer;
}

QCoro::Task<> SharedReads::fetch(HttpRequest request, QByteArray key, quint64 serial,
                                 std::shared_ptr<QPromise<HttpResponse>> promise)
{
    const QPointer<SharedReads> self = this;
    try {
        HttpResponse response = co_await m_transport->send(std::move(request));
        promise->addResult(std::move(response));
    } catch (...) {
        promise->setException(std::current_exception());
    }
    if (self) {
        const auto found = self->m_pending.constFind(key);
        // A newer generation may have replaced the entry under this key: when request 4 ends after
        // 5 was registered, 5 must stay.
        if (found != self->m_pending.cend() && found->serial == serial)
            self->m_pending.erase(found);
    }
    // Finished last, so a waiter that reads again on waking finds no entry for this answered
    // request.
    promise->finish();
}

} // namespace supabase
