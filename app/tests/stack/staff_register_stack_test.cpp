/*
 * Exercises the staff repository, and the staff cubit built on it, against a running stack,
 * checking what calls return and what the database then holds. The first fixture calls the
 * repository directly as a company admin, and some checks read rows through the stack's admin
 * handle instead. The second fixture puts a StaffCubit over a SessionCubit, so signing in or out
 * on the shared client drives what the cubit loads, and the tests wait on its state before they go
 * on. Tenant, client and second store come from the base fixture's set-up; tests about a second
 * company create it themselves.
 */
#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "features/auth/blocs/set_password_cubit.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/onboarding/data/session_repositories.h"

#include "failure_text.h"
#include "loopback_proxy.h"
#include "requests_in_flight.h"
#include "stack_testing.h"
#include "staff_on_stack.h"

#include <supabase/auth.h>
#include <supabase/client.h>

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::failureOf;

// Takes its list by value, so the caller's order is untouched. Both sides of a comparison go
// through it where order is not part of the check; duplicates still count, so {a, a, b} does not
// equal {a, b}.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// A store without an id becomes an empty string instead of being dropped, so it still shows up as
// a mismatch against the expected ids.
QStringList idsOf(const std::vector<StoreModel> &stores)
{
    QStringList ids;
    for (const StoreModel &store : stores)
        ids.append(store.id.value_or(QString()));
    return ids;
}

// Keeps the members' order, which lets the failure message of the sorting check show the order
// actually received.
QStringList namesOf(const std::vector<StaffMemberModel> &members)
{
    QStringList names;
    for (const StaffMemberModel &member : members)
        names.append(member.name);
    return names;
}

// The register's repository as a company admin, read back by name.
class StaffRegisterOnStack : public testing::StaffOnStack
{
protected:
    // Reads the company's whole list anew on each call, so a test sees what was stored and not
    // merely what a save returned. With no match it gives a default member without an id, which
    // one test uses as proof that no row exists; callers that dereference the id need the member
    // to be there. The first match wins, so a name should be used once per test.
    [[nodiscard]] StaffMemberModel memberNamed(const QString &name) const
    {
        const auto members = testing::runTask(m_repository->getStaffMembers(m_tenant.companyId, std::nullopt));
        const auto found = std::find_if(members.begin(), members.end(),
                                        [&](const StaffMemberModel &member) { return member.name == name; });
        return found == members.end() ? StaffMemberModel{} : *found;
    }
};

TEST_F(StaffRegisterOnStack, StaffComeByNameWithTheirStoresAndAStoreKeepsItsOwnAndTheUnassigned)
{
    // Added with Zeno first, so plain insertion order could not pass the sorting check below.
    addMember(m_tenant, u"Zeno"_s, {m_secondStore});
    addMember(m_tenant, u"Anna"_s, {m_tenant.storeId, m_secondStore});
    addMember(m_tenant, u"Bruno"_s);

    const auto all = testing::runTask(m_repository->getStaffMembers(m_tenant.companyId, std::nullopt));
    ASSERT_EQ(all.size(), 4u); // the admin's own row is one of them
    // QString's operator< compares code units, not by locale: capitals sort before lower-case
    // letters, which matters when adding names here.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.name < b.name; }))
        << namesOf(all).join(u", "_s).toStdString();
    const StaffMemberModel anna = memberNamed(u"Anna"_s);
    EXPECT_EQ(sorted(idsOf(anna.assignedStores)), sorted({m_tenant.storeId, m_secondStore}));
    EXPECT_EQ(sorted(anna.assignedStoreIds), sorted({m_tenant.storeId, m_secondStore}));

    // With a store given, the list drops only members linked solely elsewhere: Zeno is in the
    // second store alone, Anna is in both.
    const auto inFirst = testing::runTask(m_repository->getStaffMembers(m_tenant.companyId, m_tenant.storeId));
    EXPECT_FALSE(namesOf(inFirst).contains(u"Zeno"_s));
    EXPECT_TRUE(namesOf(inFirst).contains(u"Anna"_s));
    EXPECT_TRUE(namesOf(inFirst).contains(u"Bruno"_s)); // linked to no store at all

    // This read goes by links only, so Bruno, who has none, is absent here although the store
    // filter above lets him through.
    const auto linkedToSecond = testing::runTask(m_repository->getStaffMembersInStore(m_secondStore));
    EXPECT_EQ(sorted(namesOf(linkedToSecond)), QStringList({u"Anna"_s, u"Zeno"_s}));
    EXPECT_EQ(sorted(idsOf(testing::runTask(m_repository->getStaffMemberStore(*anna.id)))),
              sorted({m_tenant.storeId, m_secondStore}));
}

TEST_F(StaffRegisterOnStack, LinksAreNotDoubledAndClearingRemovesThemAll)
{
    const QString id = addMember(m_tenant, u"Carla"_s);
    // The same link is asked for twice. The unsorted comparison with a one-element list fails if
    // the store comes back twice.
    testing::runTask(m_repository->assignStaffToStore(id, m_secondStore));
    testing::runTask(m_repository->assignStaffToStore(id, m_secondStore));
    EXPECT_EQ(idsOf(testing::runTask(m_repository->getStaffMemberStore(id))), QStringList{m_secondStore});
    testing::runTask(m_repository->clearStoreAssignments(id));
    EXPECT_TRUE(testing::runTask(m_repository->getStaffMemberStore(id)).empty());
}

TEST_F(StaffRegisterOnStack, SavingWithStoresReplacesTheLinksInOneGoAndARefusedLinkLosesNothing)
{
    // No id is set, so this save creates the member, and the id it returns is what later saves use
    // to reach the same row.
    StaffMemberModel fresh;
    fresh.companyId = m_tenant.companyId;
    fresh.name = u"Dario"_s;
    fresh.jobTitle = u"Addetto"_s;
    const StaffMemberModel stored =
        testing::runTask(m_repository->saveStaffWithStores(fresh, {m_tenant.storeId, m_secondStore}));
    ASSERT_TRUE(stored.id);
    EXPECT_EQ(sorted(idsOf(stored.assignedStores)), sorted({m_tenant.storeId, m_secondStore}));

    // The copy carries the stored id, so the row is updated. The list given is the complete new
    // set, not an addition: {first, second} saved with {second} leaves only the second.
    StaffMemberModel edited = stored;
    edited.phoneNumber = u"333 1234567"_s;
    const StaffMemberModel moved = testing::runTask(m_repository->saveStaffWithStores(edited, {m_secondStore}));
    EXPECT_EQ(idsOf(moved.assignedStores), QStringList{m_secondStore});
    EXPECT_EQ(moved.phoneNumber, u"333 1234567"_s);

    // A store of another company in the list refuses the whole save: fields and links stay as they were.
    const testing::TestTenant other = m_admin->createTenant(u"staffother"_s);
    // Both a field and the links differ from what is stored, and the list starts with a valid
    // store of the own company. A save that wrote step by step would therefore leave a trace,
    // either the new name or a link to the first store.
    StaffMemberModel renamed = moved;
    renamed.name = u"Dario Rinominato"_s;
    EXPECT_FALSE(failureOf(m_repository->saveStaffWithStores(renamed, {m_tenant.storeId, other.storeId})).isEmpty());
    // Looked up under the old name on purpose: had the rename gone through, this would be an empty
    // member and the id comparison would fail.
    const StaffMemberModel after = memberNamed(u"Dario"_s);
    EXPECT_EQ(after.id, stored.id);
    EXPECT_EQ(idsOf(after.assignedStores), QStringList{m_secondStore});

    // No store at all removes every link.
    EXPECT_TRUE(testing::runTask(m_repository->saveStaffWithStores(after, {})).assignedStores.empty());
}

TEST_F(StaffRegisterOnStack, SavingAMemberWritesItsOwnFields)
{
    // Reads the planted row back through the repository, so the record to be saved has its real id
    // and stored fields, and only the active flag changes.
    const StaffMemberModel elena = [&] {
        addMember(m_tenant, u"Elena"_s);
        return memberNamed(u"Elena"_s);
    }();
    StaffMemberModel inactive = elena;
    inactive.isActive = false;
    const StaffMemberModel stored = testing::runTask(m_repository->saveStaffMember(inactive));
    EXPECT_FALSE(stored.isActive);
    EXPECT_EQ(stored.id, elena.id);
    EXPECT_FALSE(memberNamed(u"Elena"_s).isActive);
}

TEST_F(StaffRegisterOnStack, InvitationsNeedAnAddressAndGiveTheInviteeTheirOwnAccountAndStores)
{
    // An address made only of spaces counts as none.
    StaffMemberModel nobody;
    nobody.name = u"Senza Email"_s;
    nobody.email = u"   "_s;
    EXPECT_EQ(failureOf(m_repository->inviteStaffMember(nobody)),
              u"Exception: L'indirizzo email è obbligatorio per invitare un collega."_s);

    StaffMemberModel invitee;
    invitee.companyId = m_tenant.companyId;
    // What a careless form would send: the inviter's own account. The backend decides the account.
    invitee.userId = m_tenant.user.id;
    invitee.name = u"Franco Invitato"_s;
    invitee.email = testing::uniqueEmail(u"invitee"_s);
    const QString id = testing::runTask(m_repository->inviteStaffMember(invitee, {m_secondStore}));
    const StaffMemberModel stored = memberNamed(u"Franco Invitato"_s);
    EXPECT_EQ(stored.id, id);
    // The account exists as soon as the invitation is sent, before the invitee has chosen a
    // password.
    EXPECT_FALSE(stored.userId.isEmpty());
    EXPECT_NE(stored.userId, m_tenant.user.id);
    EXPECT_EQ(idsOf(stored.assignedStores), QStringList{m_secondStore});
    EXPECT_TRUE(testing::lastMessageTo(m_stack, *invitee.email).has_value());

    // The inviter is still who they were.
    const auto self = testing::runTask(m_repository->getStaffMemberByUserId(m_tenant.user.id));
    ASSERT_TRUE(self.has_value());
    EXPECT_EQ(self->id, m_tenant.staffId);
}

TEST_F(StaffRegisterOnStack, AnInvitationWithAnotherCompanysStoreIsRefusedBeforeAnythingIsWritten)
{
    const testing::TestTenant other = m_admin->createTenant(u"staffforeign"_s);
    StaffMemberModel invitee;
    invitee.name = u"Gina"_s;
    invitee.email = testing::uniqueEmail(u"foreignstore"_s);
    // A store of another company is reported as one that does not exist, so the answer does not
    // reveal that it does.
    const QString failure = failureOf(m_repository->inviteStaffMember(invitee, {other.storeId}));
    EXPECT_EQ(failure, u"Exception: Errore di comunicazione con il server: Uno dei negozi indicati non esiste."_s);
    // A missing id is how memberNamed says that nobody has this name, so no row was written; the
    // next check shows that no mail went out either.
    EXPECT_FALSE(memberNamed(u"Gina"_s).id.has_value());
    EXPECT_FALSE(testing::lastMessageTo(m_stack, *invitee.email).has_value());
}

TEST_F(StaffRegisterOnStack, APasswordLinkGoesToTheTrimmedAddress)
{
    const QString email = testing::uniqueEmail(u"resetlink"_s);
    m_admin->createUser(email, u"korvan-test-1"_s);
    // Two spaces before and one after; the mail is then looked for under the bare address.
    testing::runTask(m_repository->resetPassword(u"  "_s + email + u" "_s));
    EXPECT_TRUE(testing::lastMessageTo(m_stack, email).has_value());
}

TEST_F(StaffRegisterOnStack, AnotherCompanysStaffIsNeitherReadNorWritten)
{
    const testing::TestTenant other = m_admin->createTenant(u"staffiso"_s);
    const QString theirs = addMember(other, u"Ivo Altrui"_s, {other.storeId});

    // Reads across companies do not fail, they come back empty.
    EXPECT_TRUE(testing::runTask(m_repository->getStaffMembers(other.companyId, std::nullopt)).empty());
    EXPECT_TRUE(testing::runTask(m_repository->getStaffMembersInStore(other.storeId)).empty());
    EXPECT_TRUE(testing::runTask(m_repository->getStaffMemberStore(theirs)).empty());

    // Only the id is foreign. Company and store are the caller's own, so the refusal has to come
    // from whose row it is.
    StaffMemberModel hijack;
    hijack.id = theirs;
    hijack.companyId = m_tenant.companyId;
    hijack.name = u"Preso"_s;
    EXPECT_FALSE(failureOf(m_repository->saveStaffWithStores(hijack, {m_tenant.storeId})).isEmpty());
    EXPECT_FALSE(failureOf(m_repository->assignStaffToStore(theirs, m_tenant.storeId)).isEmpty());
    // Clearing is not expected to report a failure here; the link count at the end shows that it
    // removed nothing.
    testing::runTask(m_repository->clearStoreAssignments(theirs));

    // Read through the admin handle, because the tenant's own client gets empty lists for this
    // company and could not tell an untouched row from a deleted one.
    const auto rows = m_admin->select(u"staff_members"_s, u"id"_s, theirs);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toObject().value(u"name"_s).toString(), u"Ivo Altrui"_s);
    EXPECT_EQ(m_admin->select(u"staff_in_stores"_s, u"staff_member_id"_s, theirs).size(), 1);
}

// The holder as the program runs it: over a session that signs in, out and in again in one process.
class StaffHolderOnStack : public StaffRegisterOnStack
{
protected:
    // An error counts as settled too, so this only says that a load has ended; a test that needs
    // the data must check for success itself.
    static bool settled(const StaffCubit &staff)
    {
        return staff.state().status == StaffStatus::success || staff.state().status == StaffStatus::error;
    }
};

TEST_F(StaffHolderOnStack, ASecondSignInInTheSameRunSeesOnlyItsOwnCompanysStaff)
{
    addMember(m_tenant, u"Lara Prima"_s, {m_secondStore});
    const auto session = sessionOver(m_client);
    StaffCubit staff(m_repository, session);
    // Waits for the name itself, since the first company's list must really have been loaded for
    // its later disappearance to mean something.
    ASSERT_TRUE(testing::waitUntil([&] { return namesOf(staff.state().allStaff).contains(u"Lara Prima"_s); }));

    const testing::TestTenant second = m_admin->createTenant(u"staffsecond"_s);
    addMember(second, u"Mario Secondo"_s);
    testing::runTask(session->signOut());
    // The old list has to go at sign-out, before anyone else signs in, and not just be replaced by
    // the next load.
    ASSERT_TRUE(testing::waitUntil([&] { return staff.state().allStaff.empty(); }));
    (void)testing::runTask(m_client->auth().signInWithPassword(second.user.email, second.user.password));
    // Session, cubit and repository are the same objects as before; the sign-in on their shared
    // client is enough to bring in the new company's list.
    ASSERT_TRUE(testing::waitUntil([&] { return namesOf(staff.state().allStaff).contains(u"Mario Secondo"_s); }));
    EXPECT_FALSE(namesOf(staff.state().allStaff).contains(u"Lara Prima"_s));

    // Writes go to the company signed in now, whatever company the record names.
    StaffMemberModel fresh;
    fresh.companyId = m_tenant.companyId;
    fresh.name = u"Nuovo Secondo"_s;
    ASSERT_TRUE(testing::runTask(staff.saveStaffWithStores(fresh, {second.storeId})));
    EXPECT_TRUE(namesOf(staff.state().allStaff).contains(u"Nuovo Secondo"_s));
    // Two rows are the admin's own and Lara's. A third would be the new member, written to the
    // company the record names.
    EXPECT_EQ(m_admin->select(u"staff_members"_s, u"company_id"_s, m_tenant.companyId).size(), 2);
}

// The first session's read of its store's staff fails only after a second sign-in in the same run: the failure
// was the old session's, and the new session's staff, read meanwhile, stay loaded.
TEST_F(StaffHolderOnStack, TheOldSessionsFailedReadOfItsStoresStaffLeavesTheNewSessionsLoaded)
{
    testing::LoopbackProxy relay(m_stack.baseUrl());
    const QString firstStoreStaff = u"staff_in_stores?"_s;
    // Holds back one kind of request, a GET on the store links that names the first store, and has
    // it fail with 500 once released. Other requests get status 0 and no hold, so the sign-ins and
    // the second store's read go on meanwhile.
    relay.setRules([&](const QString &method, const QString &path) {
        const bool first = method == u"GET"_s && path.contains(firstStoreStaff) && path.contains(m_tenant.storeId);
        return testing::LoopbackProxy::Rule{.failWithStatus = first ? 500 : 0, .hold = first};
    });
    const auto relayed = testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password, relay.url());
    const auto session = sessionOver(relayed);
    StaffCubit staff(std::make_shared<StaffRepository>(relayed), session);
    // The sign-out must wait until the relay has the old read in hand, or there would be no late
    // failure to test.
    ASSERT_TRUE(testing::waitUntil([&] { return relay.holds(m_tenant.storeId); }));

    const testing::TestTenant second = m_admin->createTenant(u"staffepoch"_s);
    testing::runTask(session->signOut());
    (void)testing::runTask(relayed->auth().signInWithPassword(second.user.email, second.user.password));
    // Success alone could still be about something else; the entry for the second store shows that
    // the new session's own read has arrived.
    ASSERT_TRUE(testing::waitUntil([&] {
        return staff.state().status == StaffStatus::success && staff.state().staffByStore.contains(second.storeId);
    }));
    const std::vector<StaffMemberModel> newStoreStaff = staff.state().storeStaff;
    // Rules out an empty list, with which the final comparison would prove little.
    ASSERT_FALSE(newStoreStaff.empty());

    relay.releaseHeld();
    // The checks below mean something only after the held failure has come back; made earlier,
    // they would pass without it.
    ASSERT_TRUE(testing::waitForRequestsToEnd(*relayed));
    EXPECT_EQ(staff.state().status, StaffStatus::success);
    EXPECT_FALSE(staff.state().error.has_value()) << staff.state().error.value_or(QString()).toStdString();
    EXPECT_EQ(staff.state().storeStaff, newStoreStaff);
}

TEST_F(StaffHolderOnStack, LoadsTheStoresOfEachMemberAndTheStaffOfAStore)
{
    addMember(m_tenant, u"Olga"_s, {m_secondStore});
    const auto session = sessionOver(m_client);
    StaffCubit staff(m_repository, session);
    // Lets the load that the session starts finish first, so it does not mix with the explicit
    // loads that follow.
    ASSERT_TRUE(testing::waitUntil([&] { return settled(staff); }));
    testing::runTask(staff.loadAllStaff());
    ASSERT_EQ(staff.state().status, StaffStatus::success);
    const StaffMemberModel olga = memberNamed(u"Olga"_s);
    EXPECT_EQ(idsOf(staff.state().storesByStaff.at(*olga.id)), QStringList{m_secondStore});

    // Another store than the session's: its staff are read, and the pickers' list stays the session store's.
    testing::runTask(staff.loadStaffForStore(m_tenant.storeId));
    // Taken after loading the session's own store, as the reference that loading the second store
    // must leave unchanged.
    const std::vector<StaffMemberModel> sessionStores = staff.state().storeStaff;
    EXPECT_EQ(sessionStores, staff.state().staffByStore.at(m_tenant.storeId));
    testing::runTask(staff.loadStaffForStore(m_secondStore));
    EXPECT_EQ(namesOf(staff.state().staffByStore.at(m_secondStore)), QStringList{u"Olga"_s});
    EXPECT_EQ(staff.state().storeStaff, sessionStores);

    // A refused save is the state's error; the lists stay.
    StaffMemberModel nameless = olga;
    // The member keeps Olga's name; the malformed id is what gets this save refused.
    nameless.id = u"not-an-id"_s;
    EXPECT_FALSE(testing::runTask(staff.saveStaffWithStores(nameless, {})));
    EXPECT_EQ(staff.state().status, StaffStatus::error);
    EXPECT_TRUE(staff.state().error.has_value());
    EXPECT_FALSE(staff.state().allStaff.empty());
}

TEST_F(StaffHolderOnStack, AnInviteeSetsAPasswordFromTheMailSignsInAndHasExactlyTheGivenStores)
{
    const auto session = sessionOver(m_client);
    StaffCubit staff(m_repository, session);
    ASSERT_TRUE(testing::waitUntil([&] { return settled(staff); }));
    const QString email = testing::uniqueEmail(u"newcolleague"_s);
    StaffMemberModel invitee;
    invitee.name = u"Paola Nuova"_s;
    invitee.email = email;
    ASSERT_TRUE(testing::runTask(staff.inviteStaffMember(invitee, {m_secondStore})));

    const QString link = testing::programLinkBehind(testing::newestLinkTo(m_stack, email));
    ASSERT_TRUE(link.startsWith(u"korvanapp://"_s)) << link.toStdString();
    // Kept percent-encoded, as it stands in the link, so that escaped characters inside a value
    // are not mistaken for separators.
    const QString fragment = QUrl(link).fragment(QUrl::FullyEncoded);

    // The invitee's own program, in the same process.
    auto inviteeClient =
        std::make_shared<supabase::Client>(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
    testing::runTask(inviteeClient->initialize());
    // Hands the fragment over once and then nothing, so the link cannot be used a second time by a
    // later request for it.
    bool handed = false;
    SetPasswordCubit setPassword(inviteeClient, [&]() -> std::optional<QString> {
        if (handed)
            return std::nullopt;
        handed = true;
        return fragment;
    });
    // Has to come before the password is set: it turns the link's fragment into the session under
    // which the invitee may change it.
    testing::runTask(setPassword.restoreSession());
    ASSERT_TRUE(setPassword.state().sessionReady);
    const QString password = u"collega-nuovo-9"_s;
    testing::runTask(setPassword.setPassword(password));
    ASSERT_EQ(setPassword.state().passwordsSet, 1) << setPassword.state().error.value_or(QString()).toStdString();
    // Ends the session that came from the link, so the sign-in below, on a new client, rests on
    // the password alone.
    testing::runTask(inviteeClient->auth().signOut());

    const auto signedIn = testing::signedInClient(m_stack, email, password);
    const auto inviteeSession = sessionOver(signedIn);
    const SessionState &state = inviteeSession->state();
    ASSERT_TRUE(state.currentStaffMember.has_value());
    EXPECT_EQ(state.currentStaffMember->name, u"Paola Nuova"_s);
    EXPECT_EQ(state.company->id, m_tenant.companyId);
    // Compared as a whole list, so an extra store, such as the company's first, fails as much as a
    // missing one.
    EXPECT_EQ(state.currentStaffMember->assignedStoreIds, QStringList{m_secondStore});
    // Reads the links through the invitee's own client, showing that they can see their stores
    // with their own rights and not just the admin's.
    StaffRepository own(signedIn);
    EXPECT_EQ(idsOf(testing::runTask(own.getStaffMemberStore(*state.currentStaffMember->id))),
              QStringList{m_secondStore});
}

} // namespace
} // namespace korvan
