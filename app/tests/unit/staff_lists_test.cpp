/*
 * Checks the staff lists from plain state up to painted cards: what follows a failed state, whom a
 * selector offers, what a card's menu holds, and how cards answer clicks, changes and narrow
 * widths. The first tests call functions on values. The card tests go through StaffCardList, which
 * joins rows, view and delegate, shows them and lets events run, because positions are read from a
 * list already laid out and painted. A test that changes the rows or the width must let events run
 * again before it measures.
 */
#include "features/master_data/staff/blocs/staff_state.h"
#include "features/master_data/staff/ui/staff_avatar.h"
#include "features/master_data/staff/ui/staff_card_delegate.h"
#include "features/master_data/staff/ui/staff_card_menu.h"
#include "features/master_data/staff/ui/staff_picker.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Sets just these three fields; the rest keep their defaults, which is why a card built from it
// reads "Nessun telefono".
StaffMemberModel member(const char *id, const char *name, bool active = true)
{
    StaffMemberModel m;
    m.id = QString::fromUtf8(id);
    m.name = QString::fromUtf8(name);
    m.isActive = active;
    return m;
}

// Keeps the order of the members, so comparing the names checks the order as well.
QStringList namesOf(const std::vector<StaffMemberModel> &members)
{
    QStringList names;
    for (const StaffMemberModel &m : members)
        names.append(m.name);
    return names;
}

TEST(StaffState, ANewStateDropsTheOldFailureUnlessItCarriesItsOwn)
{
    StaffState failed = StaffState{}.failed(u"Exception: rotto"_s);
    // Filled in so that the comparison below shows the staff being carried over, not two empty
    // lists agreeing.
    failed.allStaff = {member("1", "Anna")};
    EXPECT_EQ(failed.status, StaffStatus::error);

    const StaffState next = failed.next(StaffStatus::loading);
    EXPECT_EQ(next.error, std::nullopt);
    EXPECT_EQ(next.allStaff, failed.allStaff);
    // Without a status the old one stays, so the state is still an error although its message has
    // been dropped.
    EXPECT_EQ(failed.next().status, StaffStatus::error);
    EXPECT_EQ(failed.next(std::nullopt, u"altro"_s).error, u"altro"_s);
}

// One state's two lists, the company's and the store's, with the names expected from them in
// order.
struct SelectorCase
{
    const char *name;
    std::vector<StaffMemberModel> all;
    std::vector<StaffMemberModel> store;
    QStringList offered;
};

class StaffSelectorMembers : public ::testing::TestWithParam<SelectorCase>
{};

TEST_P(StaffSelectorMembers, OffersTheActiveMembersOfTheStoreLoadedLastElseOfTheCompany)
{
    StaffState state;
    state.allStaff = GetParam().all;
    state.storeStaff = GetParam().store;
    EXPECT_EQ(namesOf(staffSelectorMembers(state)), GetParam().offered);
}

// The list is picked before inactive members are removed. With no store members the company's
// three are used and Bea drops out, leaving Anna and Carlo. A store holding just the inactive Bea
// still counts as loaded, so the result is empty and Anna is not offered.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaffSelectorMembers,
    ::testing::Values(SelectorCase{"NoStoreLoaded",
                                   {member("1", "Anna"), member("2", "Bea", false), member("3", "Carlo")},
                                   {},
                                   {u"Anna"_s, u"Carlo"_s}},
                      SelectorCase{"StoreInItsOwnOrder",
                                   {member("1", "Anna")},
                                   {member("3", "Carlo"), member("1", "Anna")},
                                   {u"Carlo"_s, u"Anna"_s}},
                      SelectorCase{
                          "StoreOfInactiveOnlyDoesNotFallBack", {member("1", "Anna")}, {member("2", "Bea", false)}, {}},
                      SelectorCase{"NobodyAtAll", {}, {}, {}}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(StaffInitial, IsTheFirstLetterInCapitalsOrAQuestionMarkWithoutAName)
{
    EXPECT_EQ(staffInitial(u"anna"_s), u"A"_s);
    // Leading blanks are skipped and the accent survives the capital; a name made of blanks alone
    // counts as no name.
    EXPECT_EQ(staffInitial(u"  èlia"_s), u"È"_s);
    EXPECT_EQ(staffInitial(QString()), u"?"_s);
    EXPECT_EQ(staffInitial(u"   "_s), u"?"_s);
}

struct CardCase
{
    const char *name;
    // Absent and blank are separate cases, yet both must leave the menu without a link.
    std::optional<QString> email;
    bool hasJoined;
    bool isActive;
    QStringList entries;
};

class StaffCardMenu : public ::testing::TestWithParam<CardCase>
{};

TEST_P(StaffCardMenu, OffersTheLinkThatFitsTheMemberAndTheActivationSwitch)
{
    StaffMemberModel m = member("1", "Anna", GetParam().isActive);
    m.email = GetParam().email;
    m.hasJoined = GetParam().hasJoined;
    // Created without a parent, so the test has to own the menu.
    const std::unique_ptr<QMenu> menu(staffCardMenu(m, nullptr));
    QStringList entries;
    for (const QAction *action : menu->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, GetParam().entries);
    const StaffCardLayout card = layOutStaffCard(m, 400, StaffCardMetrics{.font = QApplication::font()});
    // The badge marks inactive members: it must be there exactly when the member is not active.
    EXPECT_EQ(!card.badge.isEmpty(), !GetParam().isActive);
}

// Having joined decides between a password reset and a new invitation, provided there is an
// address to send to: "  " gives neither, even for a joined member. The last entry names the
// opposite of the present state, so an inactive member gets "Riattiva Addetto".
INSTANTIATE_TEST_SUITE_P(
    Cases, StaffCardMenu,
    ::testing::Values(
        CardCase{"Joined", u"a@example.com"_s, true, true, {u"Reset Password"_s, u"Disattiva Addetto"_s}},
        CardCase{"NotJoined", u"a@example.com"_s, false, true, {u"Re-invia Invito"_s, u"Disattiva Addetto"_s}},
        CardCase{"NoEmail", std::nullopt, false, true, {u"Disattiva Addetto"_s}},
        CardCase{"BlankEmail", u"  "_s, true, true, {u"Disattiva Addetto"_s}},
        CardCase{"Inactive", u"a@example.com"_s, true, false, {u"Reset Password"_s, u"Riattiva Addetto"_s}}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// Members drawn as the register draws them, in a list of the given width.
class StaffCardList
{
public:
    StaffCardList(std::vector<StaffMemberModel> members, bool managed, int width = 400)
    {
        m_view.setModel(&m_rows);
        // Parented to the view because setItemDelegate does not take ownership.
        m_cards = new StaffCardDelegate(&m_rows, &m_view);
        m_cards->setManaged(managed);
        m_view.setItemDelegate(m_cards);
        m_rows.setRows(std::move(members));
        m_view.resize(width, 600);
        m_view.show();
        // Lets the view lay out and paint, since menuButton asks the delegate where it painted the
        // button.
        QCoreApplication::processEvents();
    }

    // In viewport coordinates, the same that click expects.
    [[nodiscard]] QRect row(int index) const { return m_view.visualRect(m_rows.index(index, 0)); }
    [[nodiscard]] QRect menuButton(int index) const
    {
        return m_cards->paintedButton(m_rows.index(index, 0), u"staffMenuButton"_s);
    }
    // Computed at the viewport's present width; its rectangles are relative to the card, so add
    // the row's top-left before clicking or hovering there.
    [[nodiscard]] StaffCardLayout card(int index) const
    {
        return m_cards->layoutOf(m_rows.index(index, 0), m_view.viewport()->width(), &m_view);
    }
    void click(QPoint at) { QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, at); }

    // Declared before the view so that it is destroyed after it, and the view does not outlive its
    // model.
    RecordTableModel<StaffMemberModel> m_rows{
        {{u"Nome"_s, [](const StaffMemberModel &m) { return QVariant(m.name); }}}};
    QListView m_view;
    StaffCardDelegate *m_cards = nullptr;
};

TEST(StaffCard, AUserWhoMayNotManageStaffGetsNoMenuAndCannotOpenIt)
{
    for (const bool managed : {false, true}) {
        StaffCardList list({member("1", "Anna"), member("2", "Bruno")}, managed);
        QSignalSpy opened(list.m_cards, &StaffCardDelegate::openRequested);
        QSignalSpy menus(list.m_cards, &StaffCardDelegate::menuRequested);
        // An empty rectangle means no button was painted for that row.
        EXPECT_EQ(list.menuButton(1).isEmpty(), !managed);
        // A point inside the second card, near its left edge and away from the menu button.
        list.click(list.row(1).topLeft() + QPoint(30, 30));
        ASSERT_EQ(opened.size(), managed ? 1 : 0);
        if (!managed)
            continue;
        EXPECT_EQ(opened.front().front().toModelIndex().row(), 1);
        // The menu button takes its click whole: the card is not opened too.
        list.click(list.menuButton(1).center());
        EXPECT_EQ(menus.size(), 1);
        EXPECT_EQ(opened.size(), 1);
        EXPECT_EQ(list.card(1).phoneText, u"Nessun telefono"_s);
    }
}

TEST(StaffCard, AMemberChangedByIdRedrawsInPlaceWithoutResettingTheList)
{
    StaffCardList list({member("1", "Anna"), member("2", "Bruno"), member("3", "Carla")}, true);
    QSignalSpy resets(&list.m_rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&list.m_rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list.m_rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&list.m_rows, &QAbstractItemModel::dataChanged);
    // Taken before the change, as the height the card with its badge and job title must exceed.
    const int activeHeight = list.card(1).height;
    EXPECT_TRUE(list.card(1).badge.isEmpty());

    StaffMemberModel off = member("2", "Bruno", false);
    off.jobTitle = u"Commesso"_s;
    // The ids and their order stay the same and only Bruno's content differs, so one dataChanged
    // for row 1 is expected and no reset, insertion or removal. Those would show up in the sum
    // below.
    list.m_rows.setRows({member("1", "Anna"), off, member("3", "Carla")});
    QCoreApplication::processEvents();
    EXPECT_EQ(resets.size() + inserted.size() + removed.size(), 0);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.front().front().toModelIndex().row(), 1);
    // The changed card wears its badge and a line more, and the next card makes room for it.
    EXPECT_FALSE(list.card(1).badge.isEmpty());
    EXPECT_EQ(list.card(1).jobTitleText, u"Qualifica: Commesso"_s);
    EXPECT_GT(list.card(1).height, activeHeight);
    EXPECT_GE(list.row(2).top(), list.row(1).top() + list.card(1).height);
}

TEST(StaffCard, ALongEmailEndsInAnEllipsisInANarrowCardAndShowsWholeInItsTooltip)
{
    StaffMemberModel m = member("1", "Anna");
    const QString email = u"amministrazione.negozio.centro.milano@telefonia-rossi-esempio.it"_s;
    m.email = email;
    StaffCardList list({m}, true, 240);
    const StaffCardLayout narrow = list.card(0);
    EXPECT_TRUE(narrow.shownEmail.endsWith(u"…"_s)) << narrow.shownEmail.toStdString();
    // Measured in the view's font, the shortened text must fit the rectangle reserved for it,
    // which itself ends before the menu button.
    EXPECT_LE(list.m_view.fontMetrics().horizontalAdvance(narrow.shownEmail), narrow.email.width());
    EXPECT_LT(narrow.email.right(), narrow.menu.left());

    // Moves the rectangle from card to viewport coordinates, where the tooltip event is delivered.
    const QPoint onEmail = narrow.email.translated(list.row(0).topLeft()).center();
    QHelpEvent help(QEvent::ToolTip, onEmail, list.m_view.viewport()->mapToGlobal(onEmail));
    // Sent to the viewport because an item view handles tooltips there and passes them on to its
    // delegate.
    QCoreApplication::sendEvent(list.m_view.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), email);

    list.m_view.resize(900, 600);
    QCoreApplication::processEvents();
    // The layout follows the viewport's width, so at 900 pixels the same row shows the address
    // uncut.
    EXPECT_EQ(list.card(0).shownEmail, email);
}

} // namespace
} // namespace korvan
