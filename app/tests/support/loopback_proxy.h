#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <functional>

class QTcpSocket;

namespace korvan::testing {

// A tiny HTTP relay on the loopback interface between the client and the gateway. It counts the
// requests that pass, and can hold a request back for a while or answer it with a failure itself,
// which is how a slow or failing backend is played in tests and benchmarks.
class LoopbackProxy final : public QObject
{
    Q_OBJECT
public:
    struct Rule
    {
        std::chrono::milliseconds delay{0};
        // Answered by the relay, never forwarded; once let go, when the request is also held.
        int failWithStatus = 0;
        // Kept back, with whatever follows it on its connection, until releaseHeld(): how a page is closed
        // while its save is on its way, with no clock involved.
        bool hold = false;
    };
    using Rules = std::function<Rule(const QString &method, const QString &path)>;

    explicit LoopbackProxy(QUrl upstream, QObject *parent = nullptr);

    void setRules(Rules rules) { m_rules = std::move(rules); }
    // Plays a backend that went away: open connections are cut and new ones refused, until the relay
    // listens again at the same address.
    void setRefusing(bool refusing);
    [[nodiscard]] QUrl url() const;
    [[nodiscard]] int requestCount() const { return m_requests.size(); }
    // "METHOD path" of every request seen, in order.
    [[nodiscard]] const QStringList &requests() const { return m_requests; }
    // Whether a request held back whose "METHOD path" holds the text is waiting.
    [[nodiscard]] bool holds(const QString &text) const;
    // Lets every request held back go on to the gateway.
    void releaseHeld();
    // Lets those whose "METHOD path" holds the text go on, the others staying held: which answer comes first.
    void releaseHeld(const QString &text);
    // Forgets every request held back without letting it go: those the client gave up on.
    void dropHeld() { m_held.clear(); }

private:
    struct Held
    {
        QString request;
        std::function<void()> release;
    };

    void accept();

    QUrl m_upstream;
    QTcpServer m_server;
    quint16 m_port = 0;
    Rules m_rules;
    QStringList m_requests;
    QList<Held> m_held;
};

} // namespace korvan::testing
