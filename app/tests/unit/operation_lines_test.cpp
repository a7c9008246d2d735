/*
 * Checks the rules beneath the operation lines without any widget: the month arithmetic for dates,
 * the list that holds the lines, and the form that holds the draft of one line. The list publishes
 * the old lines and then the new ones for each change it accepts, and stays silent when nothing
 * would change. The form picks a provider for a new line and adjusts sub-type, provider and
 * quantity when the type changes. A recorder counts the list's states and has to be attached
 * before the change it should see.
 */
#include "fake_operation_editor.h"
#include "holder_test_support.h"

#include "core/time/calendar_arithmetic.h"
#include "features/operations/blocs/operation_details_form_cubit.h"
#include "features/operations/blocs/operation_details_list_cubit.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::StateRecorder;

// Role and active flag are what decide whether a provider can be chosen, so those are the values a
// test varies.
ProviderModel provider(const QString &id, QList<ProviderRole> roles, bool active = true)
{
    ProviderModel p;
    p.id = id;
    p.name = id;
    p.roles = std::move(roles);
    p.isActive = active;
    return p;
}

// Equal arguments give equal lines, so a test can build the expected line again instead of keeping
// a copy.
OperationDetailModel line(const QString &id, OperationType type = OperationType::al, int quantity = 1)
{
    return testing::detailLine(id, type, quantity);
}

// Days that do not fit the target month run on into the next one. 31 August 2025 plus six months
// is 31 February 2026, three days past the 28th, hence 3 March; in the leap year 2028 only two
// days are left over, hence 2 March. Going back one month from 31 March 2025 also meets 31
// February and ends on 3 March.
TEST(CalendarArithmetic, CarriesOverInsteadOfClamping)
{
    struct Case
    {
        QDate from;
        int months;
        QDate expected;
    };
    const std::vector<Case> cases{
        {QDate(2025, 8, 31), 6, QDate(2026, 3, 3)},   {QDate(2027, 8, 31), 6, QDate(2028, 3, 2)}, // 2028 is a leap year
        {QDate(2025, 1, 31), 1, QDate(2025, 3, 3)},   {QDate(2025, 11, 15), 2, QDate(2026, 1, 15)},
        {QDate(2025, 5, 10), 48, QDate(2029, 5, 10)}, {QDate(2025, 3, 31), -1, QDate(2025, 3, 3)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(addMonthsCarrying(c.from, c.months), c.expected)
            << c.from.toString(Qt::ISODate).toStdString() << " + " << c.months;
    // Out-of-range parts roll over in both directions: month 13 is January of the next year, day 0
    // the last day of the month before, and month 0 December of the year before.
    EXPECT_EQ(normalisedDate(2025, 13, 1), QDate(2026, 1, 1));
    EXPECT_EQ(normalisedDate(2025, 3, 0), QDate(2025, 2, 28));
    EXPECT_EQ(normalisedDate(2025, 0, 1), QDate(2024, 12, 1));
}

TEST(OperationDetailsList, EveryChangeShowsTheOldLinesThenTheNew)
{
    OperationDetailsListCubit lines({line(u"a"_s), line(u"b"_s), line(u"c"_s)});
    // Attached after construction, so the three initial lines are not counted as a state.
    StateRecorder recorder(lines);
    lines.deleteOperationDetail(0);
    ASSERT_EQ(recorder.states().size(), 2u);
    EXPECT_EQ(recorder.states()[0].details.size(), 3);
    // The first state of the pair still holds all three lines and is marked ready; the second
    // holds the shortened list.
    EXPECT_EQ(recorder.states()[0].status, OperationDetailsListStatus::ready);
    EXPECT_EQ(lines.state().details, (QList<OperationDetailModel>{line(u"b"_s), line(u"c"_s)}));
    // The new line equals the old one, so the lines alone could not show that an update took
    // place; the change of status from ready to updated does.
    lines.updateOperationDetail(1, line(u"c"_s));
    ASSERT_EQ(recorder.states().size(), 4u) << "an equal copy still shows as a change";
    EXPECT_EQ(recorder.states()[2].status, OperationDetailsListStatus::ready);
    EXPECT_EQ(recorder.states()[3].status, OperationDetailsListStatus::updated);

    lines.updateOperationDetailQuantity(0, 1);
    // Two lines are left after the deletion, so index 2 is the first one outside the list.
    lines.updateOperationDetailQuantity(2, 5);
    EXPECT_EQ(recorder.states().size(), 4u) << "same quantity or an index past the end: nothing";
    // Zero is raised to one before it is compared, and the line already counts one, so no state is
    // published.
    lines.updateOperationDetailQuantity(0, 0);
    EXPECT_EQ(recorder.states().size(), 4u) << "below one counts as one";
    lines.updateOperationDetailQuantity(0, 4);
    EXPECT_EQ(lines.state().details[0].quantity, 4);
}

// A line brings its own id or gets one when it is added. A missing id and an empty one are treated
// alike.
TEST(OperationDetailsList, AddedLinesKeepTheirIdOrGetARandomUuid)
{
    OperationDetailsListCubit lines;
    lines.addOperationDetail(line(u"kept"_s));
    OperationDetailModel fresh;
    lines.addOperationDetail(fresh);
    fresh.id = QString();
    lines.addOperationDetail(fresh);
    // The pattern asks for lower case without braces, a 4 at the start of the third group for the
    // version, and 8, 9, a or b at the start of the fourth for the variant.
    const QRegularExpression uuidV4(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    ASSERT_EQ(lines.state().details.size(), 3);
    EXPECT_EQ(lines.state().details[0].id, u"kept"_s);
    EXPECT_TRUE(uuidV4.match(*lines.state().details[1].id).hasMatch());
    EXPECT_TRUE(uuidV4.match(*lines.state().details[2].id).hasMatch());
    // Both lines came from the same object without a usable id, so differing ids show that each
    // addition draws its own.
    EXPECT_NE(lines.state().details[1].id, lines.state().details[2].id);
}

// A new line is of type al, which needs an active provider with the mobile role. The store's
// default is taken if it qualifies, otherwise the first in the list that does, and none if nobody
// does.
TEST(OperationDetailsForm, ANewLineIsAMobileLineWithTheStoresProvider)
{
    const ProviderModel inactiveDefault = provider(u"d"_s, {ProviderRole::mobile}, false);
    const ProviderModel energyDefault = provider(u"e"_s, {ProviderRole::energy});
    const ProviderModel landline = provider(u"l"_s, {ProviderRole::landline});
    const ProviderModel mobile = provider(u"m"_s, {ProviderRole::mobile});
    const ProviderModel mobileToo = provider(u"m2"_s, {ProviderRole::mobile});
    struct Case
    {
        const char *name;
        std::vector<ProviderModel> providers;
        std::optional<QString> defaultId;
        std::optional<QString> expected;
    };
    // In the second case the default d has the role but is inactive, and l serves only landlines,
    // so m is chosen. In the fourth, m2 wins as the default although m comes first.
    const std::vector<Case> cases{
        {"no providers loaded", {}, std::nullopt, std::nullopt},
        {"default inactive", {inactiveDefault, landline, mobile}, u"d"_s, u"m"_s},
        {"default lacks the role", {energyDefault, mobile}, u"e"_s, u"m"_s},
        {"default wins over order", {mobile, mobileToo}, u"m2"_s, u"m2"_s},
        {"none serves it", {landline, energyDefault}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        // Passing neither an index nor a line makes the form start a new one.
        OperationDetailsFormCubit form(c.providers, c.defaultId, std::nullopt, std::nullopt);
        EXPECT_EQ(form.state().detail.type, OperationType::al) << c.name;
        EXPECT_EQ(form.state().detail.quantity, 1) << c.name;
        EXPECT_EQ(form.state().detail.providerId, c.expected) << c.name;
        EXPECT_FALSE(form.state().index) << c.name;
    }
}

// Follows one draft through several types; each step starts from what the step before left behind,
// so their order matters.
TEST(OperationDetailsForm, ChangingTypeSetsLuceAndKeepsCountsOnlyForUnitTypes)
{
    const std::vector<ProviderModel> providers{provider(u"m"_s, {ProviderRole::mobile})};
    OperationDetailModel gas = line(u"x"_s, OperationType::energy);
    gas.subType = u"Gas"_s;
    // With an existing line no defaults are applied, so the sub-type Gas is still there after
    // opening.
    OperationDetailsFormCubit form(providers, std::nullopt, 0, gas);
    EXPECT_EQ(form.state().detail, gas) << "an existing line opens unchanged";
    form.setTypeWithSmartDefaults(providers, std::nullopt, OperationType::ricontatto);
    EXPECT_EQ(form.state().detail.subType, u"Gas"_s);
    EXPECT_EQ(form.state().detail.providerId, u"m"_s) << "any role serves a call-back";
    // Changing to energy always sets Luce, even over the Gas that the draft still carries;
    // ricontatto had kept it.
    form.setTypeWithSmartDefaults(providers, std::nullopt, OperationType::energy);
    EXPECT_EQ(form.state().detail.subType, u"Luce"_s);
    EXPECT_EQ(form.state().detail.providerId, u"m"_s) << "no energy provider: the earlier one stays";

    // Unica and entertainment both count units, so the three survives the change between them; al
    // does not, and sets the quantity back to one.
    form.setTypeWithSmartDefaults(providers, std::nullopt, OperationType::unica);
    form.set(&OperationDetailModel::quantity, 3);
    form.setTypeWithSmartDefaults(providers, std::nullopt, OperationType::entertainment);
    EXPECT_EQ(form.state().detail.quantity, 3);
    form.setTypeWithSmartDefaults(providers, std::nullopt, OperationType::al);
    EXPECT_EQ(form.state().detail.quantity, 1);
    // The form raises a quantity below one to one, the same rule the list follows.
    form.set(&OperationDetailModel::quantity, 0);
    EXPECT_EQ(form.state().detail.quantity, 1);
    form.set(&OperationDetailModel::description, u"offerta"_s);
    form.set(&OperationDetailModel::subType, QString());
    EXPECT_EQ(form.state().detail.description, u"offerta"_s);
    EXPECT_EQ(form.state().detail.subType, QString());
    // Neither the changes of type nor the edits touch the index, which tells which line the draft
    // belongs to.
    EXPECT_EQ(form.state().index, 0);
}

} // namespace
} // namespace korvan
