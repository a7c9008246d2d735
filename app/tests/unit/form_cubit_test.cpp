#include "core/blocs/form_cubit.h"

#include "holder_test_support.h"
#include "pending_answer.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::PendingAnswers;
using testing::Row;
using testing::row;
using testing::settle;

struct FormCubitFixture : ::testing::Test
{
    PendingAnswers<Row> answers;
    std::vector<Row> sent;
    FormCubit<Row> holder{[this](Row record) {
        sent.push_back(record);
        return answers.next();
    }};
    testing::StateRecorder<FormCubit<Row>> recorder{holder};

    // Starts a save and remembers its answer.
    std::shared_ptr<std::optional<bool>> startSave()
    {
        auto outcome = std::make_shared<std::optional<bool>>();
        [](FormCubit<Row> &form, std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<> {
            *into = co_await form.save();
        }(holder, outcome);
        return outcome;
    }
};

TEST_F(FormCubitFixture, EditsMakeTheFormDirtyUntilTheyMatchTheLoadedRecordAgain)
{
    holder.reset(row("a", "Alfa"));
    EXPECT_FALSE(holder.state().dirty());
    holder.set(&Row::name, u"Alfa 2"_s);
    EXPECT_TRUE(holder.state().dirty());
    holder.set(&Row::note, u"nota"_s);
    holder.set(&Row::note, std::nullopt);
    holder.set(&Row::name, u"Alfa"_s);
    EXPECT_FALSE(holder.state().dirty());
    EXPECT_EQ(holder.state().status, FormStatus::editing);
}

TEST_F(FormCubitFixture, ASaveStoresTheRecordAndAnswersTrue)
{
    holder.set(&Row::name, u"Nuovo"_s);
    const auto outcome = startSave();
    EXPECT_EQ(holder.state().status, FormStatus::saving);
    answers.resolve(0, row("new-id", "Nuovo"));
    ASSERT_TRUE(settle([&] { return outcome->has_value(); }));
    EXPECT_TRUE(**outcome);
    EXPECT_EQ(holder.state().status, FormStatus::saved);
    EXPECT_EQ(holder.state().value.id, u"new-id"_s); // the stored record, with the id the backend gave
    EXPECT_FALSE(holder.state().dirty());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, std::nullopt);
    std::vector<FormStatus> statuses;
    for (const auto &state : recorder.states())
        statuses.push_back(state.status);
    EXPECT_EQ(statuses, (std::vector{FormStatus::editing, FormStatus::saving, FormStatus::saved}));
}

TEST_F(FormCubitFixture, ASecondSaveWhileOneRunsIsIgnored)
{
    holder.set(&Row::name, u"Nuovo"_s);
    const auto first = startSave();
    const auto second = startSave();
    ASSERT_TRUE(second->has_value());
    EXPECT_FALSE(**second);
    EXPECT_EQ(answers.asked(), 1);
    answers.resolve(0, row("n", "Nuovo"));
    ASSERT_TRUE(settle([&] { return first->has_value(); }));
    EXPECT_TRUE(**first);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(FormCubitFixture, AFailedSaveShowsTheErrorAndKeepsWhatWasTyped)
{
    holder.reset(row("a", "Alfa"));
    holder.set(&Row::name, u"Alfa modificata"_s);
    const auto outcome = startSave();
    answers.fail(0, std::make_exception_ptr(AppException(u"Errore salvataggio fornitore"_s)));
    ASSERT_TRUE(settle([&] { return outcome->has_value(); }));
    EXPECT_FALSE(**outcome);
    EXPECT_EQ(holder.state().status, FormStatus::error);
    EXPECT_EQ(holder.state().error, u"Exception: Errore salvataggio fornitore"_s);
    EXPECT_EQ(holder.state().value.name, u"Alfa modificata"_s);
    EXPECT_TRUE(holder.state().dirty());

    holder.set(&Row::name, u"Alfa modificata."_s); // typing again leaves the error behind
    EXPECT_EQ(holder.state().status, FormStatus::editing);
    EXPECT_TRUE(holder.state().error.isEmpty());
}

TEST_F(FormCubitFixture, WhatIsTypedDuringASaveIsKeptAndStaysDirty)
{
    holder.reset(row("a", "Alfa"));
    holder.set(&Row::name, u"Beta"_s);
    const auto outcome = startSave();
    holder.set(&Row::name, u"Gamma"_s);
    EXPECT_EQ(holder.state().status, FormStatus::saving);
    holder.reset(row("z", "Altro")); // no start-over in the middle of a save
    answers.resolve(0, row("a", "Beta"));
    ASSERT_TRUE(settle([&] { return outcome->has_value(); }));
    EXPECT_TRUE(**outcome);
    EXPECT_EQ(holder.state().value.name, u"Gamma"_s);
    EXPECT_EQ(holder.state().loaded.name, u"Beta"_s);
    EXPECT_TRUE(holder.state().dirty());
    EXPECT_EQ(holder.state().status, FormStatus::editing);
}

TEST(FormCubitCloseTest, AClosedFormIgnoresTheAnswerOfItsSave)
{
    PendingAnswers<Row> answers;
    FormCubit<Row> holder([&](Row) { return answers.next(); });
    (void)holder.save();
    holder.close();
    answers.resolve(0, row("a", "Alfa"));
    testing::letAnswersArrive();
    EXPECT_EQ(holder.state().value.id, std::nullopt);
}

} // namespace
} // namespace korvan
