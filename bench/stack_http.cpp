/*
 * Speaks just enough HTTP/1.1 over a blocking loopback socket for a benchmark to send a request
 * and time its answer. Request text is built first, as one byte string, and then handed to a
 * client, which sends it and reads until the announced body length is in. The connection stays
 * open between exchanges, so creating a user and signing in share one client. Connection failures
 * surface as status 0 from the exchange, not from the constructor.
 */
#include "stack_http.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

StackHttpClient::StackHttpClient(quint16 port)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Turns off Nagle's algorithm, so a small request is not held back for the acknowledgement of
    // earlier data, which would distort timings.
    int one = 1;
    ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(m_socket);
        // Keeps the destructor from closing the descriptor a second time, and makes every later
        // exchange return 0.
        m_socket = -1;
    }
}

StackHttpClient::~StackHttpClient()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

int StackHttpClient::exchange(const QByteArray &request, QByteArray *body)
{
    // MSG_NOSIGNAL turns a connection closed by the peer into a failed send instead of a SIGPIPE
    // that would end the process.
    if (m_socket < 0 ||
        ::send(m_socket, request.data(), size_t(request.size()), MSG_NOSIGNAL) != ssize_t(request.size()))
        return 0;
    std::string buffer;
    size_t headerEnd = std::string::npos;
    size_t needed = 0;
    char chunk[65536];
    for (;;) {
        // Tested before each recv: on a kept-open connection, reading past a complete answer would
        // block.
        if (headerEnd != std::string::npos && buffer.size() >= needed)
            break;
        const ssize_t got = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (got <= 0)
            return 0;
        buffer.append(chunk, size_t(got));
        if (headerEnd == std::string::npos && (headerEnd = buffer.find("\r\n\r\n")) != std::string::npos) {
            const size_t length = buffer.find("Content-Length: ");
            // Without the header, find gives npos, which is not below headerEnd, so the body
            // counts as empty; a match inside the body is ruled out the same way.
            const size_t bodyBytes = length < headerEnd ? std::strtoul(buffer.c_str() + length + 16, nullptr, 10) : 0;
            // With headerEnd at 120 and a length of 35, 120 + 4 + 35 = 159 bytes complete the
            // answer.
            needed = headerEnd + 4 + bodyBytes;
        }
    }
    if (body)
        *body = QByteArray::fromStdString(buffer.substr(headerEnd + 4));
    // Skips the nine characters of "HTTP/1.1 "; atoi then stops at the next blank, so "HTTP/1.1
    // 201 Created" gives 201.
    return std::atoi(buffer.c_str() + 9);
}

QByteArray stackRequestText(const QByteArray &method, const QByteArray &pathAndQuery, const StackHeaders &headers,
                            const QByteArray &body)
{
    QByteArray text = method + ' ' + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto &[name, value] : headers)
        text += name + ": " + value + "\r\n";
    return text + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

std::optional<StackUser> createStackUser(quint16 port, const QByteArray &serviceKey, const QByteArray &anonKey)
{
    const QByteArray email = "bench-" + QUuid::createUuid().toString(QUuid::Id128).left(12).toUtf8() + "@example.test";
    const QByteArray credentials = R"({"email":")" + email + R"(","password":"bench-password"})";
    const QByteArray created = R"({"email":")" + email + R"(","password":"bench-password","email_confirm":true})";
    const StackHeaders admin{
        {"apikey", serviceKey}, {"Authorization", "Bearer " + serviceKey}, {"Content-Type", "application/json"}};
    const StackHeaders anon{{"apikey", anonKey}, {"Content-Type", "application/json"}};
    StackHttpClient client(port);
    StackUser user;
    QByteArray body;
    if (client.exchange(stackRequestText("POST", "/auth/v1/admin/users", admin, created), &body) != 200)
        return std::nullopt;
    user.id = QJsonDocument::fromJson(body).object().value("id").toString().toUtf8();
    if (client.exchange(stackRequestText("POST", "/auth/v1/token?grant_type=password", anon, credentials), &body) !=
        200)
        return std::nullopt;
    user.accessToken = QJsonDocument::fromJson(body).object().value("access_token").toString().toUtf8();
    // A missing JSON field reads as an empty string, so a 200 without an id or token also yields
    // nothing.
    if (user.id.isEmpty() || user.accessToken.isEmpty())
        return std::nullopt;
    return user;
}

void deleteStackUser(quint16 port, const QByteArray &serviceKey, const QByteArray &userId)
{
    const StackHeaders admin{{"apikey", serviceKey}, {"Authorization", "Bearer " + serviceKey}};
    StackHttpClient(port).exchange(stackRequestText("DELETE", "/auth/v1/admin/users/" + userId, admin));
}
