#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

namespace korvan::testing {

// Runs a task to its end in a nested event loop and hands back its value or rethrows its exception.
// (QCoro::waitFor of QCoro 0.8 never returns when the task throws.) A task that has not ended after
// the safety bound fails the test instead of hanging the run.
template<typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds bound = std::chrono::seconds(60))
{
    QEventLoop loop;
    std::exception_ptr failure;
    std::optional<T> value;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) {
        QTimer::singleShot(bound, &loop, [&loop] { loop.quit(); });
        loop.exec();
    }
    if (!done)
        throw std::runtime_error("the task did not end within the test's safety bound");
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

inline void runTask(QCoro::Task<> task, std::chrono::milliseconds bound = std::chrono::seconds(60))
{
    auto wrapped = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await std::move(inner);
        co_return true;
    };
    (void)runTask(wrapped(std::move(task)), bound);
}

// Runs the event loop until the condition holds or the bound passes; returns the condition. Between
// tries the thread sleeps in the event loop, so a long wait costs no CPU.
template<typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    const QDeadlineTimer deadline(bound);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace korvan::testing
