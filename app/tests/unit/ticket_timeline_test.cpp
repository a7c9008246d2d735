/*
 * Tests the ticket timeline at two levels: the holder that loads and writes entries, and the
 * section widget that shows them and takes new notes. Both run over FakeTimeline, whose callbacks
 * answer from a list in memory or from answers the test lets in by hand. A note travels from the
 * field through the holder into that list, and the reading that follows brings it back as state
 * and labels. The fake has to outlive the holder, because the callbacks point into it.
 */
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "features/tracking/blocs/tracking_cubit.h"
#include "features/tracking/ui/ticket_timeline_section.h"

#include "holder_test_support.h"
#include "pending_answer.h"
#include "run_task.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::PendingAnswers;

// The message doubles as the id, so entries that must be told apart need different messages. Every
// entry belongs to ticket t1 and company c1, and by default it is an internal manual note with no
// staff name.
TrackingModel entry(const QString &message, QDateTime createdAt, std::optional<QString> staff = {},
                    bool internal = true, TrackingType type = TrackingType::manualNote)
{
    TrackingModel model = ticketEvent(createdAt, u"c1"_s, message, u"t1"_s, type, internal);
    model.id = message;
    model.createdAt = createdAt;
    model.staffName = std::move(staff);
    return model;
}

// The holder over a fake store of entries: loads answer by hand or from the written entries, newest first.
struct FakeTimeline
{
    std::vector<TrackingModel> written;
    std::optional<QString> company = u"c1"_s;
    bool failWrites = false;
    // Points at the caller's optional: while that holds a value, loads wait for the test to answer
    // them; when the pointer or the optional is empty, they answer from the written entries.
    std::optional<PendingAnswers<std::vector<TrackingModel>>> *loads = nullptr;

    std::shared_ptr<TrackingCubit> holder()
    {
        TrackingSources access{
            .load =
                [this](const QString &parentId) {
                    if (loads && *loads)
                        return (*loads)->next();
                    return testing::atOnce([this, parentId] {
                        std::vector<TrackingModel> found;
                        // Newest means last written here, since createdAt is not compared. A test
                        // that fills the list directly has to put the oldest entry first.
                        for (auto it = written.rbegin(); it != written.rend(); ++it)
                            if (it->parentId == parentId)
                                found.push_back(*it);
                        return found;
                    });
                },
            .log =
                [this](TrackingModel model) {
                    return testing::atOnce([&] {
                        // Thrown before the append, so a failed write leaves the list untouched
                        // and a test can count what was stored.
                        if (failWrites)
                            throw std::runtime_error("rete assente");
                        written.push_back(model);
                    });
                },
        };
        return std::make_shared<TrackingCubit>(std::move(access), [this] { return company; });
    }
};

TEST(TrackingCubitTest, LoadShowsLoadingThenTheEntriesAndAFailedReadStaysLoading)
{
    std::optional<PendingAnswers<std::vector<TrackingModel>>> answers;
    answers.emplace();
    FakeTimeline fake;
    fake.loads = &answers;
    const auto timeline = fake.holder();
    testing::StateRecorder recorder(*timeline);

    auto first = timeline->loadTrackings(u"t1"_s);
    EXPECT_EQ(timeline->state(), (TrackingState{.isLoading = true, .trackings = {}}));
    // Answers are numbered in the order the loads asked for them: 0 belongs to the first load, 1
    // to the failing one below.
    answers->resolve(0, {entry(u"a"_s, QDateTime::currentDateTime())});
    ASSERT_TRUE(testing::settle([&] { return first.isReady(); }));
    EXPECT_FALSE(timeline->state().isLoading);
    EXPECT_EQ(timeline->state().trackings.size(), 1);

    auto failing = timeline->loadTrackings(u"t1"_s);
    answers->fail(1, std::make_exception_ptr(std::runtime_error("rete assente")));
    ASSERT_TRUE(testing::settle([&] { return failing.isReady(); }));
    EXPECT_TRUE(timeline->state().isLoading);
    EXPECT_TRUE(timeline->state().trackings.isEmpty());
    // Three states cover both loads, so an extra one after the failed read, such as a cleared
    // loading flag, would break the count.
    EXPECT_EQ(recorder.states().size(), 3u);
}

TEST(TrackingCubitTest, ANoteIsWrittenForTheCompanyOfTheMomentThenTheTimelineIsReadAgain)
{
    FakeTimeline fake;
    const auto timeline = fake.holder();
    testing::runTask(timeline->addTimelineEvent(false, u"pronto"_s, u"t1"_s));
    // Changing the company between two notes on the same holder shows that it is asked for at each
    // write: the first entry carries c1, the second c2.
    fake.company = u"c2"_s;
    testing::runTask(timeline->addTimelineEvent(true, u"seconda"_s, u"t1"_s));
    ASSERT_EQ(fake.written.size(), 2u);
    EXPECT_EQ(fake.written[0].companyId, u"c1"_s);
    EXPECT_EQ(fake.written[1].companyId, u"c2"_s);
    EXPECT_EQ(fake.written[0].eventType, TrackingType::manualNote);
    EXPECT_FALSE(fake.written[0].staffId);
    EXPECT_FALSE(fake.written[0].isInternal);
    // The test calls no load itself, so the two entries can only come from the reading that
    // follows each note. The second note comes first because the fake returns them in reverse.
    ASSERT_EQ(timeline->state().trackings.size(), 2);
    EXPECT_EQ(timeline->state().trackings.front().message, u"seconda"_s);

    fake.failWrites = true;
    EXPECT_THROW(testing::runTask(timeline->addTimelineEvent(true, u"persa"_s, u"t1"_s)), std::runtime_error);
    EXPECT_EQ(timeline->state().trackings.size(), 2);
    // Writes work again before the company is taken away, so the exception below cannot come from
    // the fake's own failure.
    fake.failWrites = false;
    fake.company.reset();
    EXPECT_THROW(testing::runTask(timeline->addTimelineEvent(true, u"senza azienda"_s, u"t1"_s)), std::exception);
    EXPECT_EQ(fake.written.size(), 2u);
}

class TimelineSectionTest : public ::testing::Test
{
protected:
    // The window has to be active before the tests look at keyboard focus, because hasFocus() is
    // false in a window that is not.
    void show(TicketTimelineSection &section)
    {
        section.resize(600, 700);
        section.show();
        QApplication::setActiveWindow(&section);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&section));
    }

    static QStringList texts(QWidget &root, const QString &name)
    {
        QStringList found;
        for (const QLabel *label : root.findChildren<QLabel *>(name))
            found.append(label->text());
        return found;
    }

    // A member of the fixture, so it outlives the holder and the section each test creates on its
    // stack.
    FakeTimeline m_fake;
};

TEST_F(TimelineSectionTest, ShowsEntriesNewestFirstWithAuthorTimeBadgeAndConnectingLines)
{
    const auto timeline = m_fake.holder();
    TicketTimelineSection section(timeline, u"t1"_s);
    show(section);
    EXPECT_TRUE(section.findChild<QLabel *>(u"timelineEmpty"_s)->isVisible());
    EXPECT_EQ(section.findChild<QLabel *>(u"timelineEmpty"_s)->text(), u"Nessun evento registrato."_s);

    // Listed oldest first, since the fake reverses them: 3, 4 and 5 March come back as prima,
    // seconda, terza.
    m_fake.written = {entry(u"terza"_s, QDateTime(QDate(2026, 3, 3), QTime(8, 0))),
                      entry(u"seconda"_s, QDateTime(QDate(2026, 3, 4), QTime(8, 0)), u"Mario Rossi"_s, false,
                            TrackingType::statusChange),
                      entry(u"prima"_s, QDateTime(QDate(2026, 3, 5), QTime(9, 7)))};
    testing::runTask(timeline->loadTrackings(u"t1"_s));
    EXPECT_FALSE(section.findChild<QLabel *>(u"timelineEmpty"_s)->isVisible());
    EXPECT_EQ(texts(section, u"timelineMessage"_s), (QStringList{u"prima"_s, u"seconda"_s, u"terza"_s}));
    EXPECT_EQ(texts(section, u"timelineAuthor"_s), (QStringList{u"Sistema"_s, u"Mario Rossi"_s, u"Sistema"_s}));
    EXPECT_EQ(texts(section, u"timelineTime"_s).front(), u"05/03 - 09:07"_s);
    EXPECT_EQ(texts(section, u"timelinePublicBadge"_s), QStringList{u"PUBBLICO"_s});
    QList<bool> lines;
    for (const QWidget *row : section.findChildren<QWidget *>(u"timelineEntry"_s))
        lines.append(row->property("hasLine").toBool());
    EXPECT_EQ(lines, (QList<bool>{true, true, false}));
    EXPECT_EQ(section.findChild<QScrollArea *>(u"timelineList"_s)->maximumHeight(), 400);
    // The quiet texts still read on the surface they stand on.
    const QColor surface = KorvanThemeContext::of(&section).surface();
    for (const QString &name : {u"timelineEmpty"_s, u"timelineTime"_s}) {
        const QLabel *label = section.findChild<QLabel *>(name);
        EXPECT_GE(contrastRatio(label->palette().color(label->foregroundRole()), surface), 4.5) << name.toStdString();
    }
}

TEST_F(TimelineSectionTest, SendsTheTrimmedNoteWithTheSwitchPositionAndClearsTheField)
{
    const auto timeline = m_fake.holder();
    TicketTimelineSection section(timeline, u"t1"_s);
    show(section);
    auto *field = section.findChild<QLineEdit *>(u"timelineField"_s);
    auto *internal = section.findChild<QCheckBox *>(u"timelineInternalSwitch"_s);
    auto *visibility = section.findChild<QLabel *>(u"timelineVisibility"_s);
    EXPECT_EQ(field->placeholderText(), u"Scrivi un aggiornamento..."_s);
    EXPECT_EQ(section.findChild<QToolButton *>(u"timelineSend"_s)->toolTip(), u"Invia"_s);
    EXPECT_TRUE(internal->isChecked());
    EXPECT_EQ(visibility->text(), u"Nota Interna (Privata)"_s);

    field->setFocus();
    // Blanks alone count as nothing to send: no entry is written and the field keeps the focus, so
    // typing can go on.
    QTest::keyClicks(field, u"   "_s);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(m_fake.written.empty());
    EXPECT_TRUE(field->hasFocus());

    field->clear();
    QTest::keyClicks(field, u"  pezzo ordinato  "_s);
    QTest::keyClick(field, Qt::Key_Return);
    // The key press hands back no task to wait on, so the entry's arrival in the state marks the
    // end of the write and of the reading after it.
    ASSERT_TRUE(testing::settle([&] { return timeline->state().trackings.size() == 1; }));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(m_fake.written[0].message, u"pezzo ordinato"_s);
    EXPECT_TRUE(m_fake.written[0].isInternal);
    EXPECT_EQ(m_fake.written[0].parentId, u"t1"_s);
    EXPECT_EQ(texts(section, u"timelineAuthor"_s), QStringList{u"Sistema"_s});
    EXPECT_TRUE(texts(section, u"timelinePublicBadge"_s).isEmpty());

    internal->setChecked(false);
    EXPECT_EQ(visibility->text(), u"Visibile al Cliente"_s);
    QTest::keyClicks(field, u"pronto al ritiro"_s);
    QTest::mouseClick(section.findChild<QToolButton *>(u"timelineSend"_s), Qt::LeftButton);
    ASSERT_TRUE(testing::settle([&] { return timeline->state().trackings.size() == 2; }));
    EXPECT_FALSE(m_fake.written[1].isInternal);
    EXPECT_FALSE(internal->isChecked()) << "the switch keeps its position after a note";
    EXPECT_EQ(texts(section, u"timelinePublicBadge"_s), QStringList{u"PUBBLICO"_s});
}

TEST_F(TimelineSectionTest, AFailedWriteIsLoggedAndLeavesTheTimelineAsItWas)
{
    const auto timeline = m_fake.holder();
    TicketTimelineSection section(timeline, u"t1"_s);
    show(section);
    m_fake.failWrites = true;
    auto *field = section.findChild<QLineEdit *>(u"timelineField"_s);
    QTest::keyClicks(field, u"persa"_s);
    QTest::keyClick(field, Qt::Key_Return);
    // Nothing visible marks the end of a failed write, so there is no condition to settle on;
    // pending answers are just given time to arrive.
    testing::letAnswersArrive();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(section.findChild<QLabel *>(u"timelineEmpty"_s)->isVisible());
}

} // namespace
} // namespace korvan
