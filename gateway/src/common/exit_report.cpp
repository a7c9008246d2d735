#include "common/exit_report.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <unistd.h>

namespace korvan::gateway {

namespace {

struct NamedSignal
{
    int number;
    const char *name;
};

// Every signal whose default action ends the process, besides SIGKILL and SIGSTOP, which cannot be caught.
constexpr std::array kEndingSignals{
    NamedSignal{SIGTERM, "SIGTERM"}, NamedSignal{SIGINT, "SIGINT"},   NamedSignal{SIGHUP, "SIGHUP"},
    NamedSignal{SIGQUIT, "SIGQUIT"}, NamedSignal{SIGPIPE, "SIGPIPE"}, NamedSignal{SIGALRM, "SIGALRM"},
    NamedSignal{SIGUSR1, "SIGUSR1"}, NamedSignal{SIGUSR2, "SIGUSR2"}, NamedSignal{SIGVTALRM, "SIGVTALRM"},
    NamedSignal{SIGPROF, "SIGPROF"}, NamedSignal{SIGXCPU, "SIGXCPU"}, NamedSignal{SIGXFSZ, "SIGXFSZ"},
    NamedSignal{SIGSEGV, "SIGSEGV"}, NamedSignal{SIGBUS, "SIGBUS"},   NamedSignal{SIGILL, "SIGILL"},
    NamedSignal{SIGFPE, "SIGFPE"},   NamedSignal{SIGABRT, "SIGABRT"}, NamedSignal{SIGSYS, "SIGSYS"},
    NamedSignal{SIGTRAP, "SIGTRAP"},
};

// Set once main has ended on its own, so that the exit() that follows says nothing more.
std::atomic<bool> g_mainEnded{false};

// One line put together without allocating or locking: all a signal handler may do.
class SignalSafeLine
{
public:
    SignalSafeLine &text(const char *text)
    {
        for (; *text != '\0' && m_size < sizeof(m_bytes); ++text)
            m_bytes[m_size++] = *text;
        return *this;
    }

    SignalSafeLine &number(std::uintmax_t value, unsigned base = 10)
    {
        char digits[32];
        std::size_t count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 && count < sizeof(digits));
        while (count > 0 && m_size < sizeof(m_bytes))
            m_bytes[m_size++] = digits[--count];
        return *this;
    }

    // To standard error, the gateway's log, in as many writes as it takes.
    void write() const
    {
        std::size_t written = 0;
        while (written < m_size) {
            const ssize_t step = ::write(STDERR_FILENO, m_bytes + written, m_size - written);
            if (step <= 0)
                return;
            written += std::size_t(step);
        }
    }

private:
    char m_bytes[256] = {};
    std::size_t m_size = 0;
};

const char *signalName(int number)
{
    for (const NamedSignal &named : kEndingSignals) {
        if (named.number == number)
            return named.name;
    }
    return "an unknown signal";
}

bool isFault(int number)
{
    return number == SIGSEGV || number == SIGBUS || number == SIGILL || number == SIGFPE;
}

void onEndingSignal(int number, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    SignalSafeLine line;
    line.text("korvan-gateway: ");
    // A code above zero is the kernel's own: for a fault, the bad access itself.
    if (isFault(number) && info->si_code > 0) {
        line.text("crashed on ").text(signalName(number)).text(" at address 0x");
        line.number(std::uintptr_t(info->si_addr), 16);
    } else {
        line.text("stopped by ").text(signalName(number));
        if (info->si_code <= 0 && info->si_pid == getpid())
            line.text(", raised by the gateway itself");
        else if (info->si_code <= 0)
            line.text(", sent by process ").number(std::uintmax_t(info->si_pid));
    }
    line.text("\n").write();
    errno = savedErrno;
    // The handler was reset when it was entered: the signal, delivered again once this returns, ends the process as
    // it would have without the report (with a core where that is the signal's way).
    raise(number);
}

std::string demangled(const char *name)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                               &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

[[noreturn]] void onTerminate()
{
    std::string cause = "std::terminate called without an exception";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &error) {
            cause = "uncaught exception " + demangled(typeid(error).name()) + ": " + error.what();
        } catch (...) {
            const std::type_info *type = abi::__cxa_current_exception_type();
            cause = "uncaught exception " + (type ? demangled(type->name()) : std::string("of unknown type"));
        }
    }
    std::fprintf(stderr, "korvan-gateway: ended by std::terminate: %s\n", cause.c_str());
    std::fflush(stderr);
    std::abort();
}

void onExit()
{
    if (!g_mainEnded.load())
        SignalSafeLine().text("korvan-gateway: exit() called before main ended, by the gateway or a library\n").write();
}

void onQuickExit()
{
    SignalSafeLine().text("korvan-gateway: quick_exit() called\n").write();
}

// Room for the crash report of a main thread that ran out of stack.
void giveSignalsAStackOfTheirOwn()
{
    static std::array<char, 64 * 1024> room;
    stack_t stack{};
    stack.ss_sp = room.data();
    stack.ss_size = room.size();
    sigaltstack(&stack, nullptr);
}

} // namespace

void reportEveryEnd()
{
    giveSignalsAStackOfTheirOwn();
    for (const NamedSignal &named : kEndingSignals) {
        struct sigaction inherited
        {};
        if (sigaction(named.number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        struct sigaction report
        {};
        report.sa_sigaction = onEndingSignal;
        report.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
        sigemptyset(&report.sa_mask);
        sigaction(named.number, &report, nullptr);
    }
    std::set_terminate(onTerminate);
    std::atexit(onExit);
    std::at_quick_exit(onQuickExit);
}

void reportEndOfMain(int code)
{
    g_mainEnded.store(true);
    std::fprintf(stderr, "korvan-gateway: stopped, code %d\n", code);
    std::fflush(stderr);
}

} // namespace korvan::gateway
