#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace korvan::testing {

// Runs a task to its end in a nested event loop and hands back its value or rethrows its exception.
// (QCoro::waitFor of QCoro 0.8 never returns when the task throws.) A task that has not ended after
// the safety bound fails the test instead of hanging the run.
namespace detail {

// Where a task run to its end leaves its outcome: with the caller, who outlives the run or ends it.
template<typename T>
struct TaskOutcome
{
    QEventLoop loop;
    std::exception_ptr failure;
    std::optional<T> value;
    bool done = false;
};

template<typename T>
QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

} // namespace detail

// Runs a task to its end in a nested event loop and hands back its value or rethrows its exception.
// (QCoro::waitFor of QCoro 0.8 never returns when the task throws.) A task that has not ended after
// the safety bound fails the test instead of hanging the run.
template<typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds bound = std::chrono::seconds(60))
{
    const auto outcome = std::make_shared<detail::TaskOutcome<T>>();
    auto running = detail::runInto(std::move(task), outcome);
    if (!outcome->done) {
        QTimer::singleShot(bound, &outcome->loop, [&outcome] { outcome->loop.quit(); });
        outcome->loop.exec();
    }
    if (!outcome->done)
        throw std::runtime_error("the task did not end within the test's safety bound");
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    return std::move(*outcome->value);
}

inline QCoro::Task<bool> endedAsTrue(QCoro::Task<> inner)
{
    co_await std::move(inner);
    co_return true;
}

inline void runTask(QCoro::Task<> task, std::chrono::milliseconds bound = std::chrono::seconds(60))
{
    (void)runTask(endedAsTrue(std::move(task)), bound);
}

// The task of a fake whose answer is made at once: the body runs at the call, and what it throws is thrown where
// the task is awaited, as a backend's refusal would be.
template<typename Body>
QCoro::Task<std::invoke_result_t<Body &>> atOnce(Body body)
{
    co_return body();
}

// The task of a fake that waits for its turn (an answer the test gives by hand) before its body runs; the body
// takes by value what it uses.
template<typename Turn, typename Body>
QCoro::Task<std::invoke_result_t<Body &>> afterTurn(QCoro::Task<Turn> turn, Body body)
{
    (void)co_await std::move(turn);
    co_return body();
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
