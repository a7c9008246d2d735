/*
 * Checks that inBackground runs its work off the calling thread and that awaiting its future
 * brings the result, or the exception, back to the caller. Both tests drive a small coroutine to
 * its end with runTask.
 */
#include "core/utils/background_work.h"

#include "run_task.h"

#include <QThread>

#include <gtest/gtest.h>

#include <stdexcept>

namespace korvan {
namespace {

// Whether the work ran on another thread than the caller's, and whether the answer came back on the caller's.
QCoro::Task<std::pair<bool, bool>> workElsewhere(QThread *caller)
{
    QFuture<bool> working = inBackground([caller] { return QThread::currentThread() != caller; });
    const bool elsewhere = co_await working;
    // This runs after the resumption, so it tells which thread the coroutine continued on.
    co_return std::pair(elsewhere, QThread::currentThread() == caller);
}

TEST(InBackground, WorksOnAnotherThreadAndAnswersOnTheCallersOwn)
{
    QThread *const caller = QThread::currentThread();
    EXPECT_EQ(testing::runTask(workElsewhere(caller)), std::pair(true, true));
}

TEST(InBackground, AFailureOfTheWorkReachesTheCaller)
{
    const auto run = []() -> QCoro::Task<QString> {
        // The explicit return type is needed: a body that only throws would be deduced as void and
        // not give a QFuture<int>.
        QFuture<int> failing = inBackground([]() -> int { throw std::runtime_error("immagine illeggibile"); });
        try {
            (void)co_await failing;
        } catch (const std::runtime_error &error) {
            co_return QString::fromUtf8(error.what());
        }
        // Reached only if nothing was thrown; the empty text then fails the comparison.
        co_return QString();
    };
    EXPECT_EQ(testing::runTask(run()), QStringLiteral("immagine illeggibile"));
}

} // namespace
} // namespace korvan
