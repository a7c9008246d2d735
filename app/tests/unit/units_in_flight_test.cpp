#include "core/blocs/form_cubit.h"
#include "core/blocs/launch.h"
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
}

} // namespace
} // namespace korvan
