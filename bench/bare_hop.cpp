/*
 * Serves one fixed answer on a loopback port through two levels of forked processes. The
 * constructor binds and listens, then forks an acceptor, which forks once more for each
 * connection; the caller's process keeps just the acceptor's pid and the port. Both kinds of child
 * ask for SIGTERM when their parent dies, and the destructor stops and reaps the acceptor.
 */
#include "bare_hop.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs in a forked child of a threaded program: system calls only, and the child ends with _exit.
[[noreturn]] void answerEachRequest(int connection, const QByteArray &answer)
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    int one = 1;
    ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char request[65536];
    while (::recv(connection, request, sizeof request, 0) > 0) {
        // A short or failed send ends the connection, since the client could no longer tell where
        // an answer stops.
        if (::send(connection, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL) != answer.size())
            break;
    }
    ::_exit(0);
}

[[noreturn]] void acceptConnections(int listener, const QByteArray &answer)
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::signal(SIGCHLD, SIG_IGN); // the connections' processes are reaped by the system
    for (;;) {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        if (::fork() == 0) {
            ::close(listener);
            answerEachRequest(connection, answer);
        }
        ::close(connection);
    }
}

} // namespace

BareHopServer::BareHopServer(QByteArray answer)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at zero, so bind lets the system choose one and getsockname reads it back
    // into the address. Listening before the fork lets clients queue as soon as the constructor
    // returns.
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (listener >= 0)
            ::close(listener);
        return;
    }
    m_acceptor = ::fork();
    if (m_acceptor == 0)
        acceptConnections(listener, answer);
    ::close(listener);
    if (m_acceptor > 0)
        m_port = ntohs(address.sin_port);
}

BareHopServer::~BareHopServer()
{
    // Also guards kill itself, for which a pid of -1 means every process it may signal.
    if (m_acceptor <= 0)
        return;
    ::kill(m_acceptor, SIGTERM);
    ::waitpid(m_acceptor, nullptr, 0);
}
