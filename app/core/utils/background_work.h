#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include <qcoro/qcorofuture.h>

namespace korvan {

// Runs work that touches no widget and no object of the caller (decoding a photo, rendering a page) on a
// thread pool, the shared one unless the work has its own, so the window keeps painting meanwhile. A coroutine
// awaiting the answer resumes on its own thread; an exception of the work reaches it there.
template<typename Work>
[[nodiscard]] QFuture<std::invoke_result_t<Work>> inBackground(Work work,
                                                               QThreadPool *pool = QThreadPool::globalInstance())
{
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> answer = promise->future();
    promise->start();
    pool->start([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return answer;
}

} // namespace korvan
