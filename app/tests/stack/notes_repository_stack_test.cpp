/*
 * Checks what the notes repository stores, lists and streams for several signed-in members of two
 * companies. Each member has a client and repository of their own, so every call runs under that
 * person's session, while the fixture's StackAdmin reads the tables to show what was really
 * stored. Saves go through one helper that moves a shared manual clock first, which makes the
 * order of the lists predictable. The last test also follows live changes and has to wait for its
 * channels before writing.
 */
#include "core/data/app_exception.h"
#include "core/time/manual_clock.h"
#include "features/notes/data/notes_repository.h"

#include "stack_testing.h"

#include <supabase/client.h>
#include <supabase/exceptions.h>
#include <supabase/stream.h>

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// A staff member signed in on a client of their own, with the notes repository of their session.
struct Member
{
    // The client is the same one the repository uses, so a raw query on it is answered under the
    // same session as the repository's calls.
    QString staffId;
    QString companyId;
    std::shared_ptr<supabase::Client> client;
    std::shared_ptr<NotesRepository> notes;
};

// Keeps the order of the notes, so a comparison with a list of titles also checks the sorting. A
// note without a title counts as an empty string.
QStringList titlesOf(const std::vector<NoteModel> &notes)
{
    QStringList titles;
    for (const NoteModel &note : notes)
        titles.append(note.title.value_or(QString()));
    return titles;
}

class NotesOnStack : public testing::StackTest
{
protected:
    void SetUp() override
    {
        // The base part fills m_stack, which the admin is built from. Without a stack m_admin
        // stays null and nothing below may use it.
        StackTest::SetUp();
        if (noStack())
            return;
        m_admin = std::make_unique<testing::StackAdmin>(m_stack);
    }

    [[nodiscard]] Member memberOf(const QString &companyId, const QString &staffId, const testing::TestUser &user) const
    {
        Member member;
        member.staffId = staffId;
        member.companyId = companyId;
        member.client = testing::signedInClient(m_stack, user.email, user.password);
        // The repository asks for its company and staff through callables long after this call has
        // returned, so they hold copies instead of references to the arguments.
        const QString company = companyId;
        const QString staff = staffId;
        member.notes = std::make_shared<NotesRepository>(
            member.client, [company] { return std::optional<QString>(company); },
            [staff] { return std::optional<QString>(staff); }, m_clock);
        return member;
    }

    // Uses the staff row and the account that came with the tenant, whereas a colleague needs both
    // made first.
    [[nodiscard]] Member owner(const testing::TestTenant &tenant) const
    {
        return memberOf(tenant.companyId, tenant.staffId, tenant.user);
    }

    // A colleague with an account of their own in the tenant's company.
    [[nodiscard]] Member colleague(const testing::TestTenant &tenant, const QString &name) const
    {
        // The account comes first because the staff row must carry its user id; only then does
        // memberOf sign in as that user.
        const testing::TestUser user = m_admin->createSignedInUser(u"colleague"_s);
        const QString id = m_admin
                               ->insert(u"staff_members"_s, {{"company_id", tenant.companyId},
                                                             {"name", name},
                                                             {"user_id", user.id},
                                                             {"has_joined", true},
                                                             {"email", user.email}})
                               .value("id")
                               .toString();
        return memberOf(tenant.companyId, id, user);
    }

    // Each save a minute after the one before, so that "most recently saved" is always told apart.
    QString save(const Member &member, const QString &title, bool sharedAll = false,
                 const QStringList &collaborators = {}, std::optional<QString> id = std::nullopt)
    {
        // Time moves before the save, so the first save of a test is stamped 10:31, the second
        // 10:32. Without an id a new note is made; with one, that note is saved again. The
        // returned id is what tests use to find the row.
        m_clock->advance(std::chrono::minutes(1));
        NoteModel note = NoteModel::empty(member.companyId, member.staffId);
        note.id = std::move(id);
        note.title = title;
        note.isSharedAll = sharedAll;
        note.collaboratorIds = collaborators;
        return testing::runTask(member.notes->saveNote(note));
    }

    // A company with its owner A and colleagues B and C, and the owner of another company.
    struct Companies
    {
        // The order of these fields matters: twoCompanies fills them by position and the tests
        // unpack them by position as tenant, a, b, c, stranger.
        testing::TestTenant tenant;
        Member a;
        Member b;
        Member c;
        Member stranger;
    };

    // Both tenants are made with the same label yet are separate companies, so nothing of the
    // stranger's may be visible to A, B or C, nor the reverse.
    [[nodiscard]] Companies twoCompanies() const
    {
        const auto tenant = m_admin->createTenant(u"notes"_s);
        const auto elsewhere = m_admin->createTenant(u"notes"_s);
        return {tenant, owner(tenant), colleague(tenant, u"Bruno"_s), colleague(tenant, u"Carla"_s), owner(elsewhere)};
    }

    // Gives an empty object when no row has this id, which is how the tests recognise a deleted
    // note.
    [[nodiscard]] QJsonObject storedNote(const QString &id) const
    {
        const QJsonArray rows = m_admin->select(u"notes"_s, u"id"_s, id);
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    }

    // Reads the link rows as the admin and checks the company of each on the way; a wrong one is
    // reported without ending the loop. The rows have no promised order, so a caller expecting
    // more than one has to sort.
    [[nodiscard]] QStringList collaboratorRowsOf(const QString &noteId, const QString &companyId) const
    {
        QStringList staff;
        for (const QJsonValue row : m_admin->select(u"note_collaborators"_s, u"note_id"_s, noteId)) {
            EXPECT_EQ(row.toObject().value("company_id").toString(), companyId);
            staff.append(row.toObject().value("staff_id").toString());
        }
        return staff;
    }

    std::unique_ptr<testing::StackAdmin> m_admin;
    // Starts at 10:30 local time and stands still until a test or save() advances it.
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 30), QTime(10, 30)));
};

TEST_F(NotesOnStack, ANewNoteIsStoredWithItsCollaboratorsKeptEqualToTheirRows)
{
    const auto tenant = m_admin->createTenant(u"notes"_s);
    const Member a = owner(tenant);
    const Member b = colleague(tenant, u"Bruno"_s);
    const Member c = colleague(tenant, u"Carla"_s);

    // C is named before B on purpose of the comparison below: the array column must keep the order
    // given, while the link rows are compared sorted.
    const QString id = save(a, u"Ordine cover"_s, false, {c.staffId, b.staffId});
    const QJsonObject row = storedNote(id);
    EXPECT_EQ(row.value("created_by").toString(), a.staffId);
    EXPECT_EQ(row.value("company_id").toString(), tenant.companyId);
    // save() sets no colour, so this is the default of a new note.
    EXPECT_EQ(row.value("color").toString(), u"#FFF59D"_s);
    // The local wall-clock time of the save, as written, without a zone.
    EXPECT_EQ(row.value("updated_at").toString(), u"2025-03-30T10:31:00"_s);
    const QStringList ids{c.staffId, b.staffId};
    EXPECT_EQ(row.value("collaborator_ids").toVariant().toStringList(), ids);
    QStringList rows = collaboratorRowsOf(id, tenant.companyId);
    QStringList sortedIds = ids;
    rows.sort();
    sortedIds.sort();
    EXPECT_EQ(rows, sortedIds);

    // Shared with all, the note keeps no collaborator rows whatever the record lists.
    save(a, u"Ordine cover"_s, true, {b.staffId}, id);
    // B was named in this save, but sharing with all wins: both the link rows and the array column
    // end up empty.
    EXPECT_TRUE(collaboratorRowsOf(id, tenant.companyId).isEmpty());
    EXPECT_TRUE(storedNote(id).value("collaborator_ids").toArray().isEmpty());
    EXPECT_TRUE(storedNote(id).value("is_shared_all").toBool());

    // Deleting a note with collaborators takes their rows along.
    const QString other = save(a, u"Con colleghi"_s, false, {b.staffId});
    testing::runTask(a.notes->deleteNote(other));
    EXPECT_TRUE(storedNote(other).isEmpty());
    EXPECT_TRUE(collaboratorRowsOf(other, tenant.companyId).isEmpty());
}

TEST_F(NotesOnStack, EachMemberSeesTheirOwnNotesThoseSharedWithThemAndThoseSharedWithAll)
{
    const auto [tenant, a, b, c, stranger] = twoCompanies();

    // The saves fall at 10:31 for the private note, 10:32 for Bruno's, 10:33 for the shared one
    // and 10:34 for the stranger's. The shared note is then pinned at 10:35, and B's own follows
    // at 10:36.
    save(a, u"privata"_s);
    save(a, u"con Bruno"_s, false, {b.staffId});
    const QString pinned = save(a, u"per tutti"_s, true);
    save(stranger, u"altra azienda"_s, true);
    // save() has no argument for the pin, so the model is built by hand. Title and sharing are set
    // again because saveNote takes a whole note, not just the changed field.
    NoteModel pin = NoteModel::empty(a.companyId, a.staffId);
    pin.id = pinned;
    pin.title = u"per tutti"_s;
    pin.isSharedAll = true;
    pin.isPinned = true;
    m_clock->advance(std::chrono::minutes(1));
    testing::runTask(a.notes->saveNote(pin));
    save(b, u"di Bruno"_s);

    const struct
    {
        const Member *member;
        // In the order expected on screen: pinned first, then the latest save. B's own note of
        // 10:36 is newer than the pinned one of 10:35, yet comes after it.
        QStringList titles;
    } cases[] = {
        {&a, {u"per tutti"_s, u"con Bruno"_s, u"privata"_s}},
        {&b, {u"per tutti"_s, u"di Bruno"_s, u"con Bruno"_s}},
        {&c, {u"per tutti"_s}},
        {&stranger, {u"altra azienda"_s}},
    };
    for (const auto &seen : cases)
        EXPECT_EQ(titlesOf(testing::runTask(seen.member->notes->getNotes())), seen.titles)
            << seen.titles.join(u',').toStdString();

    // The tables themselves answer the same, whatever filter the caller leaves out.
    const auto raw = testing::runTask(c.client->from(u"notes"_s).select().execute());
    // A's company has four notes by now, and C's raw query gets only the one shared with all, so
    // the limit holds in the backend and not just in the repository.
    EXPECT_EQ(raw.data.toArray().size(), 1);
    // A link row for Bruno does exist at this point, so an empty answer means it is hidden from
    // the other company.
    const auto links = testing::runTask(stranger.client->from(u"note_collaborators"_s).select().execute());
    EXPECT_TRUE(links.data.toArray().isEmpty());
}

TEST_F(NotesOnStack, ACollaboratorsSaveKeepsTheCreatorAndNobodyWritesAsSomeoneElse)
{
    const auto [tenant, a, b, c, stranger] = twoCompanies();

    const QString id = save(a, u"lista"_s, false, {b.staffId});
    // B saves it naming himself as creator: the stored creator stays A.
    NoteModel byB = NoteModel::empty(b.companyId, b.staffId);
    // With the id set, this is a save of A's note, while the creator inside the model is B.
    byB.id = id;
    byB.title = u"lista aggiornata"_s;
    byB.collaboratorIds = {b.staffId};
    testing::runTask(b.notes->saveNote(byB));
    EXPECT_EQ(storedNote(id).value("created_by").toString(), a.staffId);
    EXPECT_EQ(storedNote(id).value("title").toString(), u"lista aggiornata"_s);

    // A new note naming a colleague as creator is written as the caller's own.
    NoteModel forged = NoteModel::empty(a.companyId, c.staffId);
    // The model names C as creator but is saved through A's repository; the session decides, so
    // the row must say A.
    forged.title = u"finta"_s;
    const QString forgedId = testing::runTask(a.notes->saveNote(forged));
    EXPECT_EQ(storedNote(forgedId).value("created_by").toString(), a.staffId);

    // A colleague who does not see the note can neither change nor delete it; another company neither.
    const QString privateId = save(a, u"segreta"_s);
    for (const Member *outsider : {&c, &stranger}) {
        // The change names A's own company and staff id, so claiming to be the creator must not
        // help either outsider.
        NoteModel change = NoteModel::empty(a.companyId, a.staffId);
        change.id = privateId;
        change.title = u"rubata"_s;
        EXPECT_THROW(testing::runTask(outsider->notes->saveNote(change)), std::exception);
        // Deleting a note the caller cannot see raises no error, unlike saving it; it simply
        // removes nothing. The title read next proves that neither call had an effect.
        testing::runTask(outsider->notes->deleteNote(privateId));
        EXPECT_EQ(storedNote(privateId).value("title").toString(), u"segreta"_s);
    }

    // Writing the columns the backend keeps is refused outright.
    EXPECT_THROW(
        testing::runTask(
            a.client->from(u"notes"_s).update(QJsonObject{{"created_by", b.staffId}}).eq(u"id"_s, id).execute()),
        supabase::PostgrestException);
    // The array mirrors the link rows, so a direct write would let the two disagree. Going through
    // the client instead of the repository shows that the backend itself refuses.
    EXPECT_THROW(testing::runTask(a.client->from(u"notes"_s)
                                      .update(QJsonObject{{"collaborator_ids", QJsonArray{c.staffId}}})
                                      .eq(u"id"_s, id)
                                      .execute()),
                 supabase::PostgrestException);
}

TEST_F(NotesOnStack, AFailedCollaboratorLeavesTheNoteAsItWas)
{
    const auto [tenant, a, b, c, stranger] = twoCompanies();

    const QString id = save(a, u"prima"_s, false, {b.staffId});
    NoteModel change = NoteModel::empty(a.companyId, a.staffId);
    change.id = id;
    change.title = u"dopo"_s;
    // One save both renames the note and replaces B with someone of another company, so a
    // half-done save would show up in the title or in the links.
    change.collaboratorIds = {stranger.staffId};
    try {
        testing::runTask(a.notes->saveNote(change));
        ADD_FAILURE() << "a collaborator of another company was linked";
    } catch (const std::exception &error) {
        // Only part of the text is compared, so the error may carry further details around this
        // sentence.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(u"Impossibile aggiungere i collaboratori alla nota."_s))
            << error.what();
    }
    // The old title and B's link both survive: the note and its collaborators are changed together
    // or not at all.
    EXPECT_EQ(storedNote(id).value("title").toString(), u"prima"_s);
    EXPECT_EQ(collaboratorRowsOf(id, tenant.companyId), QStringList{b.staffId});
}

TEST_F(NotesOnStack, WithoutASessionMemberTheListFails)
{
    const auto tenant = m_admin->createTenant(u"notes"_s);
    Member a = owner(tenant);
    // The client is signed in and the company is known; only the staff id is missing, so the
    // failure comes from that alone.
    NotesRepository withoutStaff(
        a.client, [&] { return std::optional(tenant.companyId); }, [] { return std::optional<QString>(); });
    EXPECT_THROW(testing::runTask(withoutStaff.getNotes()), AppException);
}

// Each member's board follows the company: B sees A's shared note arrive, never A's private one, and a
// note A makes private or deletes leaves B's board through the company's change row.
TEST_F(NotesOnStack, TheFeedsTellEachMemberOnlyWhatTheyMaySee)
{
    const auto [tenant, a, b, c, stranger] = twoCompanies();

    // Serves as the context of every connection below, so no handler runs once it is gone.
    QObject scope;
    supabase::TableStream *notesOfB = b.notes->notesStream(&scope, b.companyId);
    supabase::TableStream *changesOfB = b.notes->boardChanges(&scope, b.companyId);
    supabase::TableStream *notesOfStranger = stranger.notes->notesStream(&scope, stranger.companyId);
    supabase::TableStream *changesOfStranger = stranger.notes->boardChanges(&scope, stranger.companyId);
    QJsonArray lastNotesOfB;
    QStringList everDeliveredToB;
    int changesSeenByB = 0;
    int strangerDeliveries = 0;
    // The last delivery shows B's present notes, while the growing list of titles remembers each
    // one ever delivered. A private note that appeared only for a moment would still be caught at
    // the end.
    QObject::connect(notesOfB, &supabase::TableStream::data, &scope, [&](const QJsonArray &rows) {
        lastNotesOfB = rows;
        for (const QJsonValue row : rows)
            everDeliveredToB.append(row.toObject().value("title").toString());
    });
    // Counts deliveries and not rows, so even an empty first answer shows that the stream is
    // running.
    QObject::connect(changesOfB, &supabase::TableStream::data, &scope, [&](const QJsonArray &) { ++changesSeenByB; });
    // Here the rows are counted, so empty answers leave the stranger's total at 0 and any foreign
    // row raises it.
    QObject::connect(notesOfStranger, &supabase::TableStream::data, &scope,
                     [&](const QJsonArray &rows) { strangerDeliveries += rows.size(); });
    QObject::connect(changesOfStranger, &supabase::TableStream::data, &scope,
                     [&](const QJsonArray &rows) { strangerDeliveries += rows.size(); });
    // Nothing is written until the channels of both clients have joined, since a change made
    // earlier could be missed. It also gives the stranger's silence a meaning: that client was
    // listening.
    ASSERT_TRUE(testing::waitUntil([&] {
        return changesSeenByB > 0 && testing::allChannelsJoined(*b.client) &&
               testing::allChannelsJoined(*stranger.client);
    }));

    // The private note is saved before the shared one, so by the time the shared one reaches B, a
    // leak of the private one had its chance to show.
    save(a, u"privata"_s);
    const QString shared = save(a, u"per tutti"_s, true);
    ASSERT_TRUE(testing::waitUntil([&] { return lastNotesOfB.size() == 1; }));
    EXPECT_EQ(lastNotesOfB.first().toObject().value("title").toString(), u"per tutti"_s);

    const auto boardOfB = [&] { return titlesOf(testing::runTask(b.notes->getNotes())); };
    // The count has to be taken before the write. Taken afterwards, it might already include the
    // change, and the wait would then run out for nothing.
    const auto seenChange = [&](int before) { return testing::waitUntil([&] { return changesSeenByB > before; }); };

    int before = changesSeenByB;
    // Passing the id saves the same note again, now neither shared nor with collaborators, so B
    // loses sight of it. The change row tells B to read the board again, and that read must be
    // empty.
    save(a, u"per tutti"_s, false, {}, shared);
    ASSERT_TRUE(seenChange(before));
    EXPECT_TRUE(boardOfB().isEmpty());

    const QString again = save(a, u"di nuovo"_s, true);
    // Each poll reads the board again through B's repository, so this waits for the query's answer
    // and not for a stream delivery.
    ASSERT_TRUE(testing::waitUntil([&] { return boardOfB() == QStringList{u"di nuovo"_s}; }));
    before = changesSeenByB;
    testing::runTask(a.notes->deleteNote(again));
    ASSERT_TRUE(seenChange(before));
    EXPECT_TRUE(boardOfB().isEmpty());
    // Checked last, so that it covers everything delivered during the whole test.
    EXPECT_FALSE(everDeliveredToB.contains(u"privata"_s));
    EXPECT_EQ(strangerDeliveries, 0);
}

} // namespace
} // namespace korvan
