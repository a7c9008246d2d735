/*
 * Checks the daily call-back card from its arithmetic up to its widgets. The first tests call the
 * pure functions that merge staff, month counts and today's operations into sorted summaries, and
 * those that make the texts and column counts. The holder tests then answer a load step by step,
 * staff first, then month counts, then today's operations, and check what a failure, an
 * overlapping load, a stop or a close leaves in the state. The card tests reuse that fixture, put
 * the real card on top of the holder and follow clicks into the member sheet and the router.
 */
#include "core/data/app_exception.h"
#include "core/routes/app_router.h"
#include "core/time/manual_clock.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/snack_bar.h"
#include "features/home/blocs/dashboard_daily_ricontatti_cubit.h"
#include "features/home/ui/dashboard_daily_ricontatti_card.h"
#include "features/home/ui/ricontatti_member_sheet.h"
#include "holder_test_support.h"
#include "modal_script.h"
#include "pending_answer.h"
#include "rome_time.h"
#include "router_test_support.h"
#include "shown_icons.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace korvan;
using namespace korvan::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// By default an active member with the plain user role and no job title, the kind that is listed
// on the card; tests override what they need.
StaffMemberModel member(const char *id, const char *name, std::optional<QString> title = std::nullopt,
                        bool active = true, SystemRole role = SystemRole::user)
{
    StaffMemberModel m;
    m.id = QString::fromUtf8(id);
    m.name = QString::fromUtf8(name);
    m.jobTitle = std::move(title);
    m.isActive = active;
    m.systemRole = role;
    return m;
}

// Builds an operation with the given number of call-back lines plus one line of another type. With
// 0 lines it is an operation without call-backs, not an empty one.
OperationModel callBacks(const char *id, std::optional<QString> staffId, int lines,
                         std::optional<QString> staffName = std::nullopt)
{
    OperationModel op;
    op.id = QString::fromUtf8(id);
    op.staffId = std::move(staffId);
    op.staffDisplayName = std::move(staffName);
    for (int i = 0; i < lines; ++i) {
        OperationDetailModel line;
        line.type = OperationType::ricontatto;
        // A call-back counts per line, not per quantity: two such lines must give 2, where adding
        // quantities would give 10.
        line.quantity = 5;
        op.details.append(line);
    }
    // This extra line must not be counted, so a sum that ignores the line type would be one too
    // high per operation.
    OperationDetailModel other;
    other.type = OperationType::mnp;
    op.details.append(other);
    return op;
}

// The four values of a summary that the order test compares, so one equality covers both the
// content and the position of a row.
struct Line
{
    QString id;
    QString name;
    int today;
    int month;
    bool operator==(const Line &) const = default;
};

std::vector<Line> lines(const std::vector<StaffDailyRicontattiSummary> &summaries)
{
    std::vector<Line> out;
    for (const auto &s : summaries)
        out.push_back({s.staffId, s.staffName, s.todayCount, s.monthCount});
    return out;
}

// GoogleTest finds this by argument lookup and uses it in failure messages, where a row then reads
// like "m3/Zeta 2/9" instead of raw bytes.
void PrintTo(const Line &l, std::ostream *os)
{
    *os << l.id.toStdString() << "/" << l.name.toStdString() << " " << l.today << "/" << l.month;
}

TEST(RicontattiSummaries, ControlledStaffFirstThenOtherAuthorsSortedByTodayMonthAndName)
{
    // "boss", "own" and "qa" drop out by job title, the first with spaces around it, so titles are
    // trimmed before comparing. "gone" drops out as inactive.
    const std::vector<StaffMemberModel> staff{
        member("m1", "Beta"),
        member("m2", "alfa"),
        member("boss", "Capo", u"  Store Manager "_s),
        member("own", "Titolare", u"Titolare"_s),
        member("qa", "Prova", u"Tester"_s),
        member("gone", "Ex", std::nullopt, false),
        member("m3", "Zeta"),
    };
    // "x2" has no entry and ends with a month count of 0; the 7 of "boss" appears nowhere.
    const QHash<QString, int> month{{u"m1"_s, 4}, {u"m2"_s, 4}, {u"m3"_s, 9}, {u"boss"_s, 7}, {u"x1"_s, 2}};
    const QList<OperationModel> today{
        callBacks("o1", u"m3"_s, 2),              // two lines in one operation: the goal
        callBacks("o2", u"boss"_s, 3),            // an excluded member counts nowhere
        callBacks("o3", u"x1"_s, 1, u"Gianni"_s), // an author outside the staff list
        callBacks("o4", u"x1"_s, 1, u"Gianni"_s), // ... once, whatever the number of operations
        callBacks("o5", u"x2"_s, 1),              // ... named "Operatore" without a name
        callBacks("o6", std::nullopt, 2),         // no author: nowhere
        callBacks("o7", u"gone"_s, 1),            // inactive: nowhere
        callBacks("o8", u"m2"_s, 0),              // no call-back line: not today's
    };
    const auto summaries = summariseRicontatti(staff, month, today);
    // Today's count decides first, descending: m3 and x1 both have 2, and the month count, 9
    // against 2, puts m3 ahead. m2 and m1 tie at 0 and 4, so the name decides without regard to
    // case; a plain comparison would put "Beta" before "alfa".
    EXPECT_EQ(lines(summaries), (std::vector<Line>{{u"m3"_s, u"Zeta"_s, 2, 9},
                                                   {u"x1"_s, u"Gianni"_s, 2, 2},
                                                   {u"x2"_s, u"Operatore"_s, 1, 0},
                                                   {u"m2"_s, u"alfa"_s, 0, 4},
                                                   {u"m1"_s, u"Beta"_s, 0, 4}}));
    // x1's two operations are merged into one row that keeps both, so the sheet can list them.
    EXPECT_EQ(summaries.at(1).todayOperations.size(), 2);
    // An author outside the staff list has no member record, so the row falls back to the plain
    // user role and no title.
    EXPECT_EQ(summaries.at(1).systemRole, SystemRole::user);
    EXPECT_FALSE(summaries.at(1).jobTitle.has_value());
}

TEST(RicontattiSummaries, InitialsWarningAndGridColumns)
{
    // Initials are the first letters of the first two words, in upper case. Tabs and repeated
    // spaces separate words like one space, a third word is ignored, and a blank name gives "?".
    const std::vector<std::pair<QString, QString>> initials{
        {u"mario rossi"_s, u"MR"_s},          {u"  Anna  "_s, u"A"_s}, {u"Gian Luca Neri"_s, u"GL"_s},
        {u"anna\tmaria  bianchi"_s, u"AM"_s}, {u"   "_s, u"?"_s},      {QString(), u"?"_s}};
    for (const auto &[name, expected] : initials)
        EXPECT_EQ(staffInitials(name), expected) << name.toStdString();
    // Nobody at zero gives an empty text, and the verb changes with the number: "ha" for 1,
    // "hanno" for 3.
    EXPECT_EQ(ricontattiZeroWarning(0), QString());
    EXPECT_EQ(ricontattiZeroWarning(1), u"1 addetto non ha ancora raccolto alcun ricontatto oggi."_s);
    EXPECT_EQ(ricontattiZeroWarning(3), u"3 addetti non hanno ancora raccolto alcun ricontatto oggi."_s);
    // Pairs on both sides of each limit: a limit still belongs to the smaller column count, so 480
    // gives 1 and 481 gives 2.
    const std::vector<std::pair<int, int>> columns{{480, 1}, {481, 2}, {750, 2}, {751, 3}, {1100, 3}, {1101, 4}};
    for (const auto &[width, expected] : columns)
        EXPECT_EQ(ricontattiGridColumns(width), expected) << width;
    // Singular or plural follows today's count, not the month's: 1 of 5 stays "ricontatto".
    EXPECT_EQ(memberSheetLine(1, 5), u"1 ricontatto oggi • (5 nel mese)"_s);
    EXPECT_EQ(memberSheetLine(3, 5), u"3 ricontatti oggi • (5 nel mese)"_s);
}

TEST(RicontattiSummaries, WhoSeesTheFocus)
{
    EXPECT_FALSE(showsRicontattiFocus(std::nullopt));
    EXPECT_TRUE(showsRicontattiFocus(member("a", "A", u" Titolare "_s)));
    EXPECT_TRUE(showsRicontattiFocus(member("a", "A", u"Store Manager"_s)));
    EXPECT_TRUE(showsRicontattiFocus(member("a", "A", u"Commessa"_s, true, SystemRole::admin)));
    // The manager role alone is not enough. It takes the admin role or one of the two job titles
    // above, which are trimmed first.
    EXPECT_FALSE(showsRicontattiFocus(member("a", "A", u"Commessa"_s, true, SystemRole::manager)));
}

// A holder over reads the test answers by hand, in any order.
class RicontattiHolderTest : public ::testing::Test
{
protected:
    PendingAnswers<std::vector<StaffMemberModel>> staff;
    PendingAnswers<QHash<QString, int>> months;
    PendingAnswers<QList<OperationModel>> today;
    std::vector<std::pair<QString, QString>> asked;
    std::vector<DateTimeRange> ranges;
    // Stands in for the change feed: renaming this object is the event the holder listens to.
    QObject changes;
    int changeConnections = 0;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Declared after the pending answers and the change object its sources capture, so it is
    // destroyed first.
    std::unique_ptr<DashboardDailyRicontattiCubit> holder;

    // The default context is complete, so a start loads at once; pass nullopt for the store to
    // test the waiting state.
    void build(std::optional<QString> company = u"c1"_s, std::optional<QString> store = u"s1"_s)
    {
        DashboardRicontattiSources sources{
            .staff =
                [this](QString c, QString s) {
                    asked.emplace_back(c, s);
                    return staff.next();
                },
            .monthCounts = [this](QString, QDate, QString) { return months.next(); },
            .todayOperations =
                [this](QString, QString, DateTimeRange range) {
                    ranges.push_back(range);
                    return today.next();
                },
            .changeStream =
                [this](QObject *receiver, std::function<void()> onChange) {
                    ++changeConnections;
                    // The receiver is the context of the connection, so Qt drops it when the
                    // holder destroys that object. That is how a stop ends the feed.
                    return QObject::connect(&changes, &QObject::objectNameChanged, receiver, std::move(onChange));
                },
        };
        holder = std::make_unique<DashboardDailyRicontattiCubit>(std::move(sources), clock, company, store);
    }
    // Answers the staff read of the given load, then the reads that load goes on to ask, if it does.
    void answerLoad(int index, std::vector<StaffMemberModel> members, QHash<QString, int> month,
                    QList<OperationModel> operations)
    {
        // The index is that of the staff read, the first of a load, so it equals the number of the
        // load as long as each load has a store to ask for.
        staff.resolve(index, std::move(members));
        letAnswersArrive();
        // A load that was overtaken or closed may stop after its staff read. Resolving a month
        // read that was never asked would be wrong, so the counts are compared first.
        if (months.asked() > monthsGiven) {
            months.resolve(monthsGiven++, std::move(month));
            letAnswersArrive();
        }
        if (today.asked() > todayGiven) {
            today.resolve(todayGiven++, std::move(operations));
            letAnswersArrive();
        }
    }
    // Month and today reads have their own counters because they can fall behind the staff reads.
    // In the close test a staff read is answered and no month read follows.
    int monthsGiven = 0;
    int todayGiven = 0;
    // Qt emits objectNameChanged only when the name really differs, so each call adds a letter.
    void change() { changes.setObjectName(changes.objectName() + u"x"_s); }
};

TEST_F(RicontattiHolderTest, StartShowsLoadingThenTheStoreOfTodayInRomeTime)
{
    const RomeTime rome;
    // Rome moves to summer time on this day, which therefore has 23 hours. An end computed as
    // start plus 24 hours less 1 ms would fall at 00:59:59.999 on the 30th.
    clock->setNow(QDateTime(QDate(2026, 3, 29), QTime(15, 0)));
    build();
    EXPECT_EQ(holder->state().status, ListStatus::initial);
    EXPECT_TRUE(asked.empty());
    holder->startListening();
    EXPECT_EQ(holder->state().status, ListStatus::loading);
    answerLoad(0, {member("m1", "Anna"), member("m2", "Bruno")}, {{u"m1"_s, 5}}, {callBacks("o1", u"m1"_s, 1)});
    const DashboardDailyRicontattiState &state = holder->state();
    EXPECT_EQ(state.status, ListStatus::ready);
    EXPECT_EQ(state.totalRicontattiToday, 1);
    EXPECT_EQ(state.totalRicontattiMonth, 5);
    // Anna has one call-back today and Bruno none, so the tiers hold one, one and zero members;
    // the 5 of the month does not affect a tier.
    EXPECT_EQ(state.staffWithOne(), 1);
    EXPECT_EQ(state.staffAtZero(), 1);
    EXPECT_EQ(state.staffWithGoal(), 0);
    EXPECT_EQ(state.date, clock->now());
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges.front().start, QDateTime(QDate(2026, 3, 29), QTime(0, 0)));
    EXPECT_EQ(ranges.front().end, QDateTime(QDate(2026, 3, 29), QTime(23, 59, 59, 999)));
}

TEST_F(RicontattiHolderTest, AFailedMonthCountFailsTheLoadAndKeepsWhatWasShown)
{
    build();
    holder->startListening();
    answerLoad(0, {member("m1", "Anna")}, {{u"m1"_s, 5}}, {});
    holder->refresh();
    // Only the staff read is answered here, since answerLoad() would go on to give the month read
    // a good answer.
    staff.resolve(1, {member("m1", "Anna")});
    letAnswersArrive();
    // Counting this failed read keeps monthsGiven in step, so the answerLoad() for load 2 resolves
    // the right month read.
    months.fail(monthsGiven++,
                std::make_exception_ptr(AppException(u"Errore nel recupero conteggi ricontatti del mese: giù"_s)));
    letAnswersArrive();
    EXPECT_EQ(holder->state().status, ListStatus::error);
    EXPECT_TRUE(holder->state().errorMessage->contains(u"conteggi ricontatti"_s));
    // The 5 and the single row come from load 0: an error replaces the status and the text but not
    // the figures.
    EXPECT_EQ(holder->state().totalRicontattiMonth, 5);
    EXPECT_EQ(holder->state().summaries.size(), 1u);
    // The reads of a load run one after another, so a failed month count means today's operations
    // were not asked a second time.
    EXPECT_EQ(today.asked(), 1);
    holder->refresh();
    answerLoad(2, {member("m1", "Anna")}, {{u"m1"_s, 6}}, {});
    EXPECT_EQ(holder->state().status, ListStatus::ready);
    EXPECT_FALSE(holder->state().errorMessage.has_value());
}

TEST_F(RicontattiHolderTest, AnOlderLoadFinishingLastChangesNothing)
{
    build();
    holder->startListening();
    holder->refresh();
    // Load 1 is answered in full while load 0 still waits for its staff, so the older answer comes
    // last and must not replace "Nuovo".
    answerLoad(1, {member("m1", "Nuovo")}, {}, {});
    answerLoad(0, {member("m1", "Vecchio")}, {}, {});
    ASSERT_EQ(holder->state().summaries.size(), 1u);
    EXPECT_EQ(holder->state().summaries.front().staffName, u"Nuovo"_s);
}

TEST_F(RicontattiHolderTest, StartTwiceKeepsOneSubscriptionAndTimerAndStopEndsBoth)
{
    build();
    holder->startListening();
    holder->startListening();
    EXPECT_EQ(staff.asked(), 2);
    // One change gives one more read, straight away. A connection left over from the first start
    // would have made it two.
    change();
    EXPECT_EQ(staff.asked(), 3);
    clock->advance(DashboardDailyRicontattiCubit::kRefreshInterval - std::chrono::milliseconds(1));
    EXPECT_EQ(staff.asked(), 3);
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(staff.asked(), 4);
    holder->stopListening();
    change();
    clock->advance(DashboardDailyRicontattiCubit::kRefreshInterval);
    // Neither the change nor a full interval after the stop asks for anything.
    EXPECT_EQ(staff.asked(), 4);
}

TEST_F(RicontattiHolderTest, WithoutAStoreTheStateIsInitialUntilTheContextGivesOne)
{
    build(u"c1"_s, std::nullopt);
    holder->startListening();
    letAnswersArrive();
    EXPECT_EQ(holder->state().status, ListStatus::initial);
    EXPECT_EQ(staff.asked(), 0);
    // A null argument means no news about that value, so there is still no store and nothing to
    // load.
    holder->updateContext(std::nullopt, std::nullopt);
    EXPECT_EQ(staff.asked(), 0);
    // The store arrives and the load starts at once. The null company leaves the known one in
    // place, so the read is asked for c1 and s2.
    holder->updateContext(std::nullopt, u"s2"_s);
    EXPECT_EQ(staff.asked(), 1);
    EXPECT_EQ(asked.back(), std::make_pair(u"c1"_s, u"s2"_s));
    // The same context again is not a change, so no second read is made.
    holder->updateContext(u"c1"_s, u"s2"_s);
    EXPECT_EQ(staff.asked(), 1);
}

TEST_F(RicontattiHolderTest, ALateResultAfterCloseIsDropped)
{
    build();
    holder->startListening();
    StateRecorder recorder(*holder);
    holder->close();
    answerLoad(0, {member("m1", "Anna")}, {}, {});
    EXPECT_TRUE(recorder.states().empty());
    // The staff answer arrives after the close, and the load ends there instead of going on to the
    // month counts.
    EXPECT_EQ(months.asked(), 0);
    change();
    EXPECT_EQ(staff.asked(), 1);
}

// Adds a session and a router to the holder fixture. The router needs the operation form route
// because the sheet opens an operation through it.
class RicontattiCardTest : public RicontattiHolderTest
{
protected:
    void SetUp() override
    {
        session = sessionWithoutBackend(dir, true);
        std::vector<RouteDefinition> routes{simplePage(u"/"_s, u"home"_s, false),
                                            simplePage(u"/operations/form/:id"_s, u"operation-form"_s, false)};
        router = std::make_unique<AppRouter>(session, std::move(routes), u"/"_s);
    }
    QStringList texts(QWidget &card, const QString &name)
    {
        // Widgets dropped with deleteLater() stay children until that event is handled. Without
        // this step findChildren() could return rows of the previous state beside the new ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList found;
        for (const QLabel *label : card.findChildren<QLabel *>(name)) {
            const auto *elided = dynamic_cast<const ElidedLabel *>(label);
            // An elided label may show a shortened text, depending on its width, so the full one
            // is compared.
            found.append(elided ? elided->fullText() : label->text());
        }
        return found;
    }
    // Declared before the session, so the directory is removed only after the session and the
    // router are gone.
    QTemporaryDir dir;
    std::shared_ptr<SessionCubit> session;
    std::unique_ptr<AppRouter> router;
};

TEST_F(RicontattiCardTest, TiersItemsAndFailureAsTheManagerSeesThem)
{
    build();
    // The card shares the holder with the test, so ownership moves here. The fixture's own pointer
    // is null from now on and must not be used.
    auto shared = std::shared_ptr<DashboardDailyRicontattiCubit>(std::move(holder));
    DashboardDailyRicontattiCard card(*router, session, shared);
    // The session of this test has no member: nobody to show the card to.
    EXPECT_TRUE(card.isHidden());
    // Shown by hand because the visibility rule would keep it hidden for this session.
    card.show();
    card.resize(1000, 600);
    shared->startListening();
    EXPECT_EQ(card.findChildren<QWidget *>(u"ricontattiBusy"_s).size(), 1);
    OperationModel op = callBacks("o1", u"m1"_s, 2);
    op.note = u"  richiamare lunedì  "_s;
    // Anna has two lines today and reaches the goal; Bruno has 5 this month but none today. The
    // totals are therefore 2 and 5, and Bruno alone is in the warning.
    answerLoad(0, {member("m1", "Anna Neri"), member("m2", "Bruno")}, {{u"m2"_s, 5}}, {op});
    EXPECT_EQ(texts(card, u"ricontattiTotals"_s), QStringList{u"2 oggi (mese: 5)"_s});
    EXPECT_EQ(texts(card, u"ricontattiMemberName"_s), (QStringList{u"Anna Neri"_s, u"Bruno"_s}));
    EXPECT_EQ(texts(card, u"ricontattiInitials"_s), (QStringList{u"AN"_s, u"B"_s}));
    EXPECT_EQ(texts(card, u"ricontattiMemberStatus"_s), (QStringList{u"★ Obiettivo preso"_s, u"0 ricontatti"_s}));
    EXPECT_EQ(texts(card, u"ricontattiMemberMonth"_s), (QStringList{u"(mese: 0)"_s, u"(mese: 5)"_s}));
    EXPECT_EQ(texts(card, u"ricontattiWarning"_s),
              QStringList{u"1 addetto non ha ancora raccolto alcun ricontatto oggi."_s});
    EXPECT_EQ(texts(card, u"ricontattiSubtitle"_s),
              QStringList{u"Raccolta situazioni da ricontattare & bollette (chi sta facendo e chi no)"_s});
    const QList<QPushButton *> items = card.findChildren<QPushButton *>(u"ricontattiMember"_s);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.first()->height(), 104);

    // The member with call-backs opens the sheet, whose row opens the operation.
    ModalScript script({[](QDialog &dialog) {
        auto *sheet = qobject_cast<RicontattiMemberSheet *>(&dialog);
        ASSERT_NE(sheet, nullptr);
        QStringList chips;
        for (const QLabel *chip : sheet->findChildren<QLabel *>(u"ricontattiSheetChip"_s))
            chips.append(chip->text());
        // One chip per call-back line: the two lines give two chips and the line of the other type
        // gives none.
        EXPECT_EQ(chips, (QStringList{u"Ricontatto"_s, u"Ricontatto"_s}));
        // The operation was built without a time, which the sheet shows as dashes.
        EXPECT_EQ(sheet->findChild<QLabel *>(u"ricontattiSheetTime"_s)->text(), u"--:--"_s);
        // The spaces around the note are trimmed for display.
        EXPECT_EQ(sheet->findChild<QLabel *>(u"ricontattiSheetNote"_s)->text(), u"richiamare lunedì"_s);
        sheet->findChild<QPushButton *>(u"ricontattiSheetRow"_s)->click();
    }});
    // The script has to be set up before this click, because the sheet is modal and is handled
    // while the click is still running.
    items.first()->click();
    EXPECT_EQ(router->location(), u"/operations/form/o1"_s);
    // The member without call-backs today opens nothing and says so for a moment.
    items.last()->click();
    ASSERT_NE(SnackBar::current(&card), nullptr);
    EXPECT_EQ(SnackBar::current(&card)->text(), u"Bruno non ha ancora registrato ricontatti oggi (5 nel mese)."_s);
    // The location is still that of Anna's operation, so Bruno's click opened no page.
    EXPECT_EQ(router->location(), u"/operations/form/o1"_s);

    // One pixel under 600 the subtitle loses its part in brackets; at 1000 it was complete.
    card.resize(599, 600);
    EXPECT_EQ(texts(card, u"ricontattiSubtitle"_s), QStringList{u"Raccolta situazioni da ricontattare & bollette"_s});

    shared->refresh();
    // This is the staff read of the refresh, the second one. The error line appears together with
    // the old totals, which stay visible.
    staff.fail(1, std::make_exception_ptr(AppException(u"giù"_s)));
    letAnswersArrive();
    EXPECT_EQ(texts(card, u"ricontattiError"_s), QStringList{u"Impossibile caricare i dati dei ricontatti"_s});
    EXPECT_EQ(texts(card, u"ricontattiTotals"_s), QStringList{u"2 oggi (mese: 5)"_s});
    card.findChild<QPushButton *>(u"ricontattiRetry"_s)->click();
    EXPECT_EQ(staff.asked(), 3);
    // A store without active staff is a successful load with its own text, not an error.
    answerLoad(2, {}, {}, {});
    EXPECT_EQ(texts(card, u"ricontattiEmpty"_s),
              QStringList{u"Nessun addetto attivo registrato per questo negozio."_s});
}

// Each tier chip shows its glyph and its count on a filled badge; the header its call-back glyph, and the
// member's sheet the person glyph before the name and a close button in its header.
TEST_F(RicontattiCardTest, TheHeaderTiersAndSheetShowTheirGlyphs)
{
    build();
    auto shared = std::shared_ptr<DashboardDailyRicontattiCubit>(std::move(holder));
    DashboardDailyRicontattiCard card(*router, session, shared);
    card.show();
    card.resize(1000, 600);
    shared->startListening();
    // Two, one and no call-backs put exactly one member in each tier, so the three chips must show
    // 1.
    answerLoad(0, {member("m1", "Anna"), member("m2", "Bruno"), member("m3", "Carla")}, {},
               {callBacks("o1", u"m1"_s, 2), callBacks("o2", u"m2"_s, 1)});
    // The widgets are looked up directly here, not through texts(), so the pending deletions have
    // to be flushed first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(iconOf(card.findChild<QLabel *>(u"ricontattiIcon"_s)), KorvanIcon::phoneCallback);
    // One row per chip: object name, label, glyph and count. A new tier needs its row here to be
    // checked.
    const struct
    {
        QString chip;
        QString label;
        KorvanIcon glyph;
        QString count;
    } tiers[] = {{u"ricontattiChipGoal"_s, u">= 2 Ricontatti"_s, KorvanIcon::taskAlt, u"1"_s},
                 {u"ricontattiChipOne"_s, u"1 Ricontatto"_s, KorvanIcon::trendingUp, u"1"_s},
                 {u"ricontattiChipZero"_s, u"0 Ricontatti"_s, KorvanIcon::warning, u"1"_s}};
    for (const auto &tier : tiers) {
        const auto *chip = card.findChild<QWidget *>(tier.chip);
        ASSERT_NE(chip, nullptr) << tier.chip.toStdString();
        EXPECT_EQ(chip->findChild<QLabel *>(u"ricontattiChipLabel"_s)->text(), tier.label);
        EXPECT_EQ(iconOf(chip->findChild<QLabel *>(u"ricontattiChipIcon"_s)), tier.glyph) << tier.chip.toStdString();
        const auto *count = chip->findChild<QLabel *>(u"ricontattiChipCount"_s);
        EXPECT_EQ(count->text(), tier.count);
        // Filled: the badge's own ground, white figures on it.
        EXPECT_TRUE(count->styleSheet().contains(u"background"_s)) << tier.chip.toStdString();
        EXPECT_TRUE(count->styleSheet().contains(u"color: white"_s)) << tier.chip.toStdString();
    }

    ModalScript script({[](QDialog &dialog) {
        EXPECT_EQ(dialog.findChild<QLabel *>(u"dialogTitle"_s)->text(), u"Anna"_s);
        EXPECT_EQ(iconOf(dialog.findChild<QLabel *>(u"dialogTitleIcon"_s)), KorvanIcon::person);
        auto *close = dialog.findChild<QToolButton *>(u"dialogClose"_s);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(iconOf(close), KorvanIcon::close);
        close->click();
    }});
    const QList<QPushButton *> items = card.findChildren<QPushButton *>(u"ricontattiMember"_s);
    ASSERT_EQ(items.size(), 3);
    // Anna has the most call-backs today, so she comes first and her click opens the sheet the
    // script expects.
    items.first()->click();
    // Nothing left in the script proves that the sheet really opened; otherwise the checks inside
    // it would be skipped unnoticed.
    EXPECT_EQ(script.remaining(), 0u);
    // The close button leaves the sheet without opening an operation, so the route is still the
    // start page.
    EXPECT_EQ(router->location(), u"/"_s);
}

} // namespace
