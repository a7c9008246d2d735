#include "core/widgets/elided_label.h"
#include "features/master_data/staff/blocs/staff_state.h"
#include "features/master_data/staff/ui/staff_avatar.h"
#include "features/master_data/staff/ui/staff_card.h"
#include "features/master_data/staff/ui/staff_picker.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

StaffMemberModel member(const char *id, const char *name, bool active = true)
{
    StaffMemberModel m;
    m.id = QString::fromUtf8(id);
    m.name = QString::fromUtf8(name);
    m.isActive = active;
    return m;
}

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
    failed.allStaff = {member("1", "Anna")};
    EXPECT_EQ(failed.status, StaffStatus::error);

    const StaffState next = failed.next(StaffStatus::loading);
    EXPECT_EQ(next.error, std::nullopt);
    EXPECT_EQ(next.allStaff, failed.allStaff);
    EXPECT_EQ(failed.next().status, StaffStatus::error);
    EXPECT_EQ(failed.next(std::nullopt, u"altro"_s).error, u"altro"_s);
}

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
    EXPECT_EQ(staffInitial(u"  èlia"_s), u"È"_s);
    EXPECT_EQ(staffInitial(QString()), u"?"_s);
    EXPECT_EQ(staffInitial(u"   "_s), u"?"_s);
}

struct CardCase
{
    const char *name;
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
    const StaffCard card(m, true);
    ASSERT_NE(card.menuButton(), nullptr);
    QStringList entries;
    for (const QAction *action : card.menuButton()->menu()->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, GetParam().entries);
    EXPECT_EQ(card.findChild<QLabel *>(u"staffInactiveBadge"_s) != nullptr, !GetParam().isActive);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaffCardMenu,
    ::testing::Values(
        CardCase{"Joined", u"a@example.com"_s, true, true, {u"Reset Password"_s, u"Disattiva Addetto"_s}},
        CardCase{"NotJoined", u"a@example.com"_s, false, true, {u"Re-invia Invito"_s, u"Disattiva Addetto"_s}},
        CardCase{"NoEmail", std::nullopt, false, true, {u"Disattiva Addetto"_s}},
        CardCase{"BlankEmail", u"  "_s, true, true, {u"Disattiva Addetto"_s}},
        CardCase{"Inactive", u"a@example.com"_s, true, false, {u"Reset Password"_s, u"Riattiva Addetto"_s}}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST(StaffCard, AUserWhoMayNotManageStaffGetsNoMenuAndCannotOpenIt)
{
    StaffMemberModel m = member("1", "Anna");
    StaffCard card(m, false);
    EXPECT_EQ(card.menuButton(), nullptr);
    int opened = 0;
    QObject::connect(&card, &StaffCard::openRequested, &card, [&] { ++opened; });
    card.resize(300, 80);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&card, &release);
    EXPECT_EQ(opened, 0);

    StaffCard managed(m, true);
    QObject::connect(&managed, &StaffCard::openRequested, &managed, [&] { ++opened; });
    managed.resize(300, 80);
    QCoreApplication::sendEvent(&managed, &release);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(managed.findChild<QLabel *>(u"staffPhone"_s)->text(), u"Nessun telefono"_s);
}

TEST(StaffCard, ALongEmailEndsInAnEllipsisInANarrowCardAndShowsWholeInItsTooltip)
{
    StaffMemberModel m = member("1", "Anna");
    const QString email = u"amministrazione.negozio.centro.milano@telefonia-rossi-esempio.it"_s;
    m.email = email;
    StaffCard card(m, true);
    auto *label = card.findChild<ElidedLabel *>(u"staffEmail"_s);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->toolTip(), email);

    card.resize(card.minimumSizeHint().width(), card.sizeHint().height());
    card.show();
    QCoreApplication::processEvents();
    EXPECT_LE(card.minimumSizeHint().width(), 240);
    card.resize(240, card.height());
    QCoreApplication::processEvents();
    EXPECT_TRUE(label->text().endsWith(u"…"_s)) << label->text().toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    EXPECT_LE(label->geometry().right(), card.contentsRect().right());

    card.resize(900, card.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(label->text(), email);
}

} // namespace
} // namespace korvan
