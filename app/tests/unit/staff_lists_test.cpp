#include "features/master_data/staff/blocs/staff_state.h"
#include "features/master_data/staff/ui/staff_avatar.h"
#include "features/master_data/staff/ui/staff_picker.h"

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

class StaffSelectorMembers : public ::testing::TestWithParam<SelectorCase> {};

TEST_P(StaffSelectorMembers, OffersTheActiveMembersOfTheStoreLoadedLastElseOfTheCompany)
{
    StaffState state;
    state.allStaff = GetParam().all;
    state.storeStaff = GetParam().store;
    EXPECT_EQ(namesOf(staffSelectorMembers(state)), GetParam().offered);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaffSelectorMembers,
    ::testing::Values(
        SelectorCase{"NoStoreLoaded", {member("1", "Anna"), member("2", "Bea", false), member("3", "Carlo")}, {},
                     {u"Anna"_s, u"Carlo"_s}},
        SelectorCase{"StoreInItsOwnOrder", {member("1", "Anna")}, {member("3", "Carlo"), member("1", "Anna")},
                     {u"Carlo"_s, u"Anna"_s}},
        SelectorCase{"StoreOfInactiveOnlyDoesNotFallBack", {member("1", "Anna")}, {member("2", "Bea", false)}, {}},
        SelectorCase{"NobodyAtAll", {}, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StaffInitial, IsTheFirstLetterInCapitalsOrAQuestionMarkWithoutAName)
{
    EXPECT_EQ(staffInitial(u"anna"_s), u"A"_s);
    EXPECT_EQ(staffInitial(u"  èlia"_s), u"È"_s);
    EXPECT_EQ(staffInitial(QString()), u"?"_s);
    EXPECT_EQ(staffInitial(u"   "_s), u"?"_s);
}

} // namespace
} // namespace korvan
