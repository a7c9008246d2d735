#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

// A plain keep-alive HTTP/1.1 connection to the local stack's gateway, for benchmarks: one blocking socket per
// thread, no event loop, so the client's own cost stays small and steady beside what it measures.
class StackHttpClient final
{
public:
    explicit StackHttpClient(quint16 port);
    ~StackHttpClient();
    StackHttpClient(const StackHttpClient &) = delete;
    StackHttpClient &operator=(const StackHttpClient &) = delete;

    // Sends a whole request; returns the status, or 0 when the connection failed. The body is kept when asked.
    int exchange(const QByteArray &request, QByteArray *body = nullptr);

private:
    int m_socket = -1;
};

using StackHeaders = QList<QPair<QByteArray, QByteArray>>;

// The request as it goes on the wire, with its length.
QByteArray stackRequestText(const QByteArray &method, const QByteArray &pathAndQuery, const StackHeaders &headers,
                            const QByteArray &body = {});

// A confirmed user of the stack's auth service, made with the service key and signed in with its password.
struct StackUser
{
    QByteArray id;
    QByteArray accessToken;
};

// Nothing when the auth service refused.
[[nodiscard]] std::optional<StackUser> createStackUser(quint16 port, const QByteArray &serviceKey,
                                                       const QByteArray &anonKey);
void deleteStackUser(quint16 port, const QByteArray &serviceKey, const QByteArray &userId);
