#include "core/blocs/form_cubit.h"
#include "core/blocs/launch.h"
#include "core/blocs/unit_of_work.h"
#include "core/blocs/write_sequence.h"
#include "core/di/service_locator.h"
#include "core/lifecycle/units_in_flight.h"

#include "canned_http_server.h"
#include "held_answer.h"
#include "holder_test_support.h"
#include "pending_answer.h"
#include "run_task.h"

#include <supabase/client.h>

#include <QJsonObject>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::Answer;
using testing::letAnswersArrive;
using testing::Row;

// The last step of a save, once its record is stored: its files' upload, say.
QCoro::Task<> lastStep(Answer sent)
{
    co_await sent;
}

// What the program waits for before it closes or signs out: the work counted on its way while it runs, by the
// pieces every save is made of, so that no page has to remember to count its own.
class WorkOnItsWay : public ::testing::Test
{
protected:
    void SetUp() override { sl().registerSingleton<UnitsInFlight>(units); }
    void TearDown() override { sl().reset(); }

    std::shared_ptr<UnitsInFlight> units = std::make_shared<UnitsInFlight>();
};

TEST_F(WorkOnItsWay, ARecordFormsSaveUntilItsLastStep)
{
    testing::PendingAnswers<Row> stored;
    FormCubit<Row> form([&stored](Row) { return stored.next(); });
    form.set(&Row::name, u"Nuovo"_s);
    const Answer filesSent;
    launch(form.save([filesSent](Row) { return lastStep(filesSent); }));
    EXPECT_EQ(units->count(), 1);
    stored.resolve(0, testing::row("n", "Nuovo"));
    letAnswersArrive();
    EXPECT_EQ(units->count(), 1) << "stored, with its last step still on its way";
    filesSent.letIn();
    letAnswersArrive();
    EXPECT_EQ(form.state().status, FormStatus::saved);
    EXPECT_EQ(units->count(), 0);
}

// The operation editor's save waits for the write before it: the turn passes a moment after that write ended,
// and the save is on its way meanwhile too.
TEST_F(WorkOnItsWay, AWriteOfASequenceFromTheMomentItAsksForItsTurn)
{
    WriteSequence writes;
    std::optional<WriteSequence::Turn> first = testing::runTask(writes.acquire());
    QCoro::Task<std::optional<WriteSequence::Turn>> second = writes.acquire();
    EXPECT_EQ(units->count(), 2);
    first.reset();
    EXPECT_EQ(units->count(), 1) << "the second write, its turn not taken yet";
    std::optional<WriteSequence::Turn> taken = testing::runTask(std::move(second));
    ASSERT_TRUE(taken);
    EXPECT_EQ(units->count(), 1);
    taken.reset();
    EXPECT_EQ(units->count(), 0);
}

// A unit's step that ends once its answer is let in: with a stored record, or with a refusal.
// The answer is held by a shared owner: a unit of work takes values whose kind it knows.
QCoro::Task<int> stored(std::shared_ptr<Answer> sent)
{
    co_return co_await *sent;
}

QCoro::Task<int> refused(std::shared_ptr<Answer> sent)
{
    co_await *sent;
    throw std::runtime_error("rifiutato");
}

QCoro::Task<> unitStoring(Answer sent)
{
    co_await unitOfWork(stored, std::make_shared<Answer>(std::move(sent)));
}

// The holder catches the refusal, as every holder does to show it.
QCoro::Task<> unitRefused(Answer sent)
{
    try {
        co_await unitOfWork(refused, std::make_shared<Answer>(std::move(sent)));
    } catch (const std::exception &) {
    }
}

// A write of a sequence whose step throws while it holds its turn, caught past the turn.
QCoro::Task<> turnLetGoByAThrow(WriteSequence &writes, Answer sent)
{
    try {
        const std::optional<WriteSequence::Turn> turn = co_await writes.acquire();
        co_await refused(std::make_shared<Answer>(std::move(sent)));
    } catch (const std::exception &) {
    }
}

// A record form's save whose saver's answer comes once the step's answer is let in.
QCoro::Task<> formSaving(Answer sent, bool storing)
{
    testing::PendingAnswers<Row> answers;
    FormCubit<Row> form([&answers](Row) { return answers.next(); });
    form.set(&Row::name, u"Nuovo"_s);
    QCoro::Task<bool> saving = form.save();
    co_await sent;
    if (storing)
        answers.resolve(0, testing::row("n", "Nuovo"));
    else
        answers.fail(0, std::make_exception_ptr(std::runtime_error("rifiutato")));
    co_await std::move(saving);
}

// Each piece says how its unit ended, so that the program knows of a save that did not arrive whichever page
// started it: a unit of work that threw, a record form's save that stored nothing, a turn let go by a throw.
TEST_F(WorkOnItsWay, EachPieceSaysWhetherItsUnitFailed)
{
    struct Case
    {
        const char *name;
        // Starts the unit, held at its answer.
        std::function<QCoro::Task<>(Answer)> start;
        bool fails;
    };
    WriteSequence writes;
    const std::vector<Case> cases{
        {"unitOfWorkStores", unitStoring, false},
        {"unitOfWorkThrows", unitRefused, true},
        {"formStores", [](Answer sent) { return formSaving(std::move(sent), true); }, false},
        {"formRefused", [](Answer sent) { return formSaving(std::move(sent), false); }, true},
        {"turnLetGoByAThrow", [&writes](Answer sent) { return turnLetGoByAThrow(writes, std::move(sent)); }, true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const int failuresBefore = units->failures();
        int told = 0;
        const QMetaObject::Connection failed =
            QObject::connect(units.get(), &UnitsInFlight::unitFailed, units.get(), [&told] { ++told; });
        const Answer sent;
        QCoro::Task<> running = test.start(sent);
        EXPECT_GT(units->count(), 0);
        sent.letIn();
        testing::runTask(std::move(running));
        EXPECT_EQ(units->count(), 0);
        EXPECT_EQ(units->failures() - failuresBefore, test.fails ? 1 : 0);
        EXPECT_EQ(told, test.fails ? 1 : 0);
        QObject::disconnect(failed);
    }
}

// The run's count over its backend client: a write the client sends is on its way until its answer.
TEST(WorkOnItsWayOfTheClient, AWriteUntilItsAnswer)
{
    testing::CannedHttpServer backend({.status = 201, .body = "[]"});
    backend.hold();
    supabase::Client client(backend.url(), u"key"_s);
    const std::shared_ptr<UnitsInFlight> units = UnitsInFlight::over(client);
    QCoro::Task<supabase::QueryResult> insert =
        client.from(u"notes"_s).insert(QJsonObject{{u"title"_s, u"x"_s}}).execute();
    ASSERT_TRUE(testing::settle([&backend] { return !backend.requests().isEmpty(); }));
    EXPECT_EQ(units->count(), 1);
    backend.letGo();
    (void)testing::runTask(std::move(insert));
    EXPECT_EQ(units->count(), 0);
    EXPECT_EQ(units->failures(), 0);

    backend.setReply({.status = 409, .reason = "Conflict", .body = R"({"code":"23505","message":"doppio"})"});
    EXPECT_THROW((void)testing::runTask(client.from(u"notes"_s).insert(QJsonObject{{u"title"_s, u"x"_s}}).execute()),
                 std::exception);
    EXPECT_EQ(units->count(), 0);
    EXPECT_EQ(units->failures(), 1) << "a write the backend refused";
}

} // namespace
} // namespace korvan
