#pragma once

#include <QFuture>
#include <QPromise>

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace korvan::testing {

// Answers for a fake loader or saver that the test gives by hand, in any order, to see what a holder
// does with answers that arrive late or out of turn.
template<typename T>
class PendingAnswers final
{
public:
    PendingAnswers() = default;
    PendingAnswers(const PendingAnswers &) = delete;
    PendingAnswers &operator=(const PendingAnswers &) = delete;

    // A test that ends with answers not given fails them: a coroutine still waiting then ends with an
    // error instead of reading a result that never came.
    ~PendingAnswers()
    {
        for (auto &promise : m_promises) {
            if (promise->future().isFinished())
                continue;
            promise->setException(std::make_exception_ptr(std::runtime_error("never answered")));
            promise->finish();
        }
    }

    // A task that waits for the next answer not yet asked for; counted by asked().
    QCoro::Task<T> next()
    {
        auto &promise = m_promises.emplace_back(std::make_unique<QPromise<T>>());
        promise->start();
        return wait(promise->future());
    }

    [[nodiscard]] int asked() const { return int(m_promises.size()); }

    void resolve(int index, T value)
    {
        m_promises.at(index)->addResult(std::move(value));
        m_promises.at(index)->finish();
    }

    void fail(int index, std::exception_ptr error)
    {
        m_promises.at(index)->setException(error);
        m_promises.at(index)->finish();
    }

private:
    static QCoro::Task<T> wait(QFuture<T> future) { co_return co_await future; }

    std::vector<std::unique_ptr<QPromise<T>>> m_promises;
};

} // namespace korvan::testing
