#include "core/blocs/launch.h"
#include "core/blocs/state_holder.h"
#include "core/lifecycle/coroutine_owner.h"

#include "held_answer.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace korvan {
namespace {

using testing::Answer;

// A holder or repository written as a new one would be: after each await it reads and writes its own members
// and asks nobody whether it still lives. The count lives outside it, where a test reads it once it is gone.
template<typename Base>
class Writer : public Base
{
public:
    explicit Writer(std::shared_ptr<int> resumed) : m_resumed(std::move(resumed)) {}

    QCoro::Task<int> write(Answer &first, Answer &second)
    {
        // The frame's own share of the count: it goes when the frame is freed.
        const std::shared_ptr<int> frame = m_resumed;
        int taken = co_await first;
        ++*m_resumed;
        taken += co_await second;
        ++*m_resumed;
        co_return taken;
    }

    QCoro::Task<int> failAfter(Answer &answer)
    {
        co_await answer;
        ++*m_resumed;
        throw std::runtime_error("rifiutato");
    }

    int resumeOnce() { return ++*m_resumed; }

private:
    std::shared_ptr<int> m_resumed;
};

using Repository = Writer<CoroutineOwner>;
using Holder = Writer<StateHolder>;

// The ways an owner ends while its coroutine waits.
struct Ending
{
    const char *name;
    std::function<void(std::unique_ptr<Repository> &, std::unique_ptr<Holder> &)> end;
    bool endsTheHolder;
};

class AnOwnerEnding : public ::testing::TestWithParam<Ending>
{
public:
    std::shared_ptr<int> resumed = std::make_shared<int>(0);
    std::unique_ptr<Repository> repository = std::make_unique<Repository>(resumed);
    std::unique_ptr<Holder> holder = std::make_unique<Holder>(resumed);
    Answer first;
    Answer second;
};

TEST_P(AnOwnerEnding, EndsItsCoroutineAtTheNextAwaitAndTellsTheAwaiter)
{
    const Ending &ending = GetParam();
    QCoro::Task<int> running = ending.endsTheHolder ? holder->write(first, second) : repository->write(first, second);
    first.letIn();
    ASSERT_EQ(*resumed, 1);

    ending.end(repository, holder);
    second.letIn();

    EXPECT_THROW(testing::runTask(std::move(running)), HolderGone);
    EXPECT_EQ(*resumed, 1) << "nothing after the await may run once its owner ended";
    EXPECT_EQ(resumed.use_count(), 1 + int(bool(repository)) + int(bool(holder)))
        << "the ended coroutine's frame is freed";
}

INSTANTIATE_TEST_SUITE_P(
    Owners, AnOwnerEnding,
    ::testing::Values(Ending{"ADestroyedRepository", [](auto &repository, auto &) { repository.reset(); }, false},
                      Ending{"ADestroyedHolder", [](auto &, auto &holder) { holder.reset(); }, true},
                      Ending{"AClosedHolder", [](auto &, auto &holder) { holder->close(); }, true}),
    [](const ::testing::TestParamInfo<Ending> &row) { return std::string(row.param.name); });

// A holder's save awaiting its repository's write, as every holder of the program does.
class SavingHolder final : public StateHolder
{
public:
    QCoro::Task<int> save(Repository &repository, Answer &first, Answer &second)
    {
        try {
            const int taken = co_await repository.write(first, second);
            ++m_saved;
            co_return taken;
        } catch (const std::exception &) {
            ++m_failed;
            co_return 0;
        }
    }
    QCoro::Task<int> saveFailing(Repository &repository, Answer &answer)
    {
        try {
            co_return co_await repository.failAfter(answer);
        } catch (const std::exception &) {
            ++m_failed;
            co_return -1;
        }
    }

    int m_saved = 0;
    int m_failed = 0;
};

// One of the two ends between the two answers of the write a holder's save awaits.
struct SaveEnding
{
    const char *name;
    bool holderCloses;
    int writeResumptions;
};

class ASaveEnding : public ::testing::TestWithParam<SaveEnding>
{};

TEST_P(ASaveEnding, EndsTheSaveAsNeitherSavedNorFailedAndTheWriteOnlyWithItsRepository)
{
    const SaveEnding &ending = GetParam();
    auto resumed = std::make_shared<int>(0);
    auto repository = std::make_unique<Repository>(resumed);
    SavingHolder holder;
    Answer first;
    Answer second;
    QCoro::Task<int> saving = holder.save(*repository, first, second);
    first.letIn();
    if (ending.holderCloses)
        holder.close();
    else
        repository.reset();
    second.letIn();

    EXPECT_THROW(testing::runTask(std::move(saving)), HolderGone);
    EXPECT_EQ(*resumed, ending.writeResumptions) << "a write runs to its end while its repository lives";
    EXPECT_EQ(holder.m_saved + holder.m_failed, 0) << "an owner's end is neither a save nor a failed request";
}

INSTANTIATE_TEST_SUITE_P(Owners, ASaveEnding,
                         ::testing::Values(SaveEnding{"TheHolderCloses", true, 2},
                                           SaveEnding{"TheRepositoryGoes", false, 1}),
                         [](const ::testing::TestParamInfo<SaveEnding> &row) { return std::string(row.param.name); });

TEST(CoroutineOwner, AFailureAndAValueReachTheAwaiterAsTheyAre)
{
    auto resumed = std::make_shared<int>(0);
    Repository repository(resumed);
    SavingHolder holder;
    Answer failing;
    QCoro::Task<int> refused = holder.saveFailing(repository, failing);
    failing.letIn();
    EXPECT_EQ(testing::runTask(std::move(refused)), -1);
    EXPECT_EQ(holder.m_failed, 1);

    Answer first;
    Answer second;
    QCoro::Task<int> saving = holder.save(repository, first, second);
    first.letIn();
    second.letIn();
    EXPECT_EQ(testing::runTask(std::move(saving)), 2);
    EXPECT_EQ(holder.m_saved, 1);
}

// An answer there already, or found there when the coroutine offered to wait, lets it go straight on: no
// time passed in which its owner could end.
TEST(CoroutineOwner, AnAnswerThatNeedsNoWaitGoesStraightOn)
{
    auto resumed = std::make_shared<int>(0);
    Holder holder(resumed);
    Answer ready(Answer::Kind::ready);
    Answer declined(Answer::Kind::declined);
    QCoro::Task<int> writing = holder.write(ready, declined);
    EXPECT_TRUE(declined.waited());
    EXPECT_EQ(*resumed, 2);
    EXPECT_EQ(testing::runTask(std::move(writing)), 2);
}

// A free function whose first parameter is an owner is that owner's coroutine too.
QCoro::Task<int> resumeAfter(Holder &holder, Answer &answer)
{
    co_await answer;
    co_return holder.resumeOnce();
}

TEST(CoroutineOwner, AFunctionOfAnOwnerAndLaunchedWorkEndWithIt)
{
    auto resumed = std::make_shared<int>(0);
    auto holder = std::make_unique<Holder>(resumed);
    Answer first;
    Answer second;
    Answer third;
    launch(resumeAfter(*holder, first));
    launch(holder->write(second, third));
    second.letIn();
    holder.reset();
    first.letIn();
    third.letIn();
    EXPECT_EQ(*resumed, 1);
    EXPECT_EQ(resumed.use_count(), 1) << "every frame of the launched work is freed";
}

} // namespace
} // namespace korvan
