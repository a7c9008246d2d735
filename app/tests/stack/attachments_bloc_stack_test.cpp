/*
 * Exercises AttachmentsBloc against a real repository and realtime connection. The tests send it
 * events, wait for the returned tasks and compare its state with what the repository lists. Two
 * sources change that state, the event being handled and the stream of the parent's files, so a
 * delivery may arrive after the task has ended. The fixture therefore records the statuses and the
 * last streamed count, and tests wait for the stream before steps that a late delivery would
 * disturb.
 */
#include "attachments_on_stack.h"
#include "encoded_images.h"

#include "features/attachments/blocs/attachments_bloc.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::encodedImage;
using testing::runTask;

// The holder of one screen, on the shop owner's repository, with every status it passed through.
class AttachmentsBlocOnStack : public testing::AttachmentsOnStack
{
protected:
    std::unique_ptr<AttachmentsBloc> holder(std::optional<QString> parentId,
                                            AttachmentParentType type = AttachmentParentType::ticket)
    {
        // The company is read through a callback at the time of each call, so a test can clear
        // m_companyId and set it again later under the same holder.
        auto bloc = std::make_unique<AttachmentsBloc>(
            m_files, [this] { return m_companyId; }, std::move(parentId), type);
        // Connected after construction, so statuses set inside the constructor are not recorded.
        // The capture named bloc is the raw pointer, not the unique_ptr, which is returned below;
        // the connection ends with the holder.
        QObject::connect(bloc.get(), &StateHolder::changed, bloc.get(),
                         [this, bloc = bloc.get()] { m_statuses.push_back(bloc->state().status); });
        return bloc;
    }

    static std::size_t liveStreams(const AttachmentsBloc &bloc)
    {
        // A cancelled stream can still be a child of the holder, so counting the children alone
        // would give too many. The filter leaves the streams that still deliver.
        const auto streams = bloc.findChildren<AttachmentsStream *>();
        return std::count_if(streams.begin(), streams.end(),
                             [](const AttachmentsStream *s) { return !s->isCancelled(); });
    }

    // Loads the holder's parent and waits for its stream's first list and join, so that no late first
    // delivery overwrites what a test does next.
    void load(AttachmentsBloc &bloc)
    {
        runTask(bloc.add(LoadAttachmentsEvent{}));
        // The streams are looked up again on each try, as a load may replace them. A failed
        // assertion here leaves only this helper, and the test that called it goes on.
        ASSERT_TRUE(testing::waitUntil([&] {
            const auto streams = bloc.findChildren<AttachmentsStream *>();
            return std::any_of(streams.begin(), streams.end(),
                               [](const AttachmentsStream *s) { return !s->isCancelled() && s->hasDelivered(); }) &&
                   testing::allChannelsJoined(*m_client);
        }));
    }

    static QStringList namesOf(const std::vector<AttachmentModel> &files)
    {
        QStringList names;
        for (const AttachmentModel &file : files)
            names.append(file.name);
        return names;
    }

    // Counts the files the holder's live stream listed last. Its deliveries come whenever the realtime change
    // does, each setting the status to ready, so a test that writes waits for them before it looks again.
    void followStream(AttachmentsBloc &bloc)
    {
        // Connects to the streams that exist now, so it must follow load; a stream opened later
        // would not be counted.
        for (AttachmentsStream *stream : bloc.findChildren<AttachmentsStream *>())
            QObject::connect(stream, &AttachmentsStream::files, &bloc,
                             [this](const std::vector<AttachmentModel> &files) { m_streamed = files.size(); });
    }

    // Statuses in the order they were signalled. Tests clear the list before the step they look
    // at, so that its first entry belongs to that step.
    std::vector<AttachmentsStatus> m_statuses;
    // The length of the last list, not a running total: after two uploads and then a third it goes
    // from 2 to 3.
    std::size_t m_streamed = 0;
};

TEST_F(AttachmentsBlocOnStack, FilesPickedOnANewRecordWaitInMemoryAndAreUploadedWhenItIsSaved)
{
    const auto bloc = holder(std::nullopt);
    // The name is split at the extension, which is put in lower case: Scontrino.PDF becomes
    // Scontrino and pdf. The size of 6 is the length of the bytes given here.
    runTask(bloc->add(AddAttachmentsEvent{{picked(u"Scontrino.PDF"_s, "%PDF-1")}}));
    ASSERT_EQ(bloc->state().localFiles.size(), 1u);
    const AttachmentModel local = bloc->state().localFiles.front();
    EXPECT_EQ(local.name, u"Scontrino"_s);
    EXPECT_EQ(local.extension, u"pdf"_s);
    EXPECT_EQ(local.fileSize, 6);
    EXPECT_EQ(local.companyId, m_mine.companyId);
    EXPECT_TRUE(local.isLocal());
    EXPECT_EQ(bloc->state().status, AttachmentsStatus::ready);
    EXPECT_FALSE(bloc->isSubscribed());

    const QString ticket = newTicket();
    // Forgets the statuses of the picking, so that the first one recorded below is the first one
    // of the save.
    m_statuses.clear();
    runTask(bloc->add(ParentEntitySavedEvent{ticket}));
    EXPECT_EQ(bloc->state().parentId, ticket);
    EXPECT_TRUE(bloc->state().localFiles.empty());
    ASSERT_EQ(bloc->state().remoteFiles.size(), 1u);
    EXPECT_EQ(bloc->state().remoteFiles.front().name, u"Scontrino"_s);
    EXPECT_EQ(bloc->state().remoteFiles.front().ticketId, ticket);
    EXPECT_EQ(m_statuses.front(), AttachmentsStatus::uploading);
    EXPECT_EQ(bloc->state().status, AttachmentsStatus::ready);
    EXPECT_EQ(liveStreams(*bloc), 1u);
}

// The files a record's own save took up under its new id are not sent again when the page's holder learns that id;
// a file picked after they were handed over still is. Once the holder is sending the files itself under a known id,
// it hands none to a save.
TEST_F(AttachmentsBlocOnStack, FilesHandedToARecordsSaveAreSentOnce)
{
    const auto bloc = holder(std::nullopt);
    runTask(bloc->add(AddAttachmentsEvent{{picked(u"Foto.jpg"_s, "\xFF\xD8photo")}}));
    // Taken while Foto is the one picked file, so the function covers that file and not the one
    // picked two lines later.
    const auto upload = bloc->uploadOfPickedFiles();
    ASSERT_TRUE(upload);
    runTask(bloc->add(AddAttachmentsEvent{{picked(u"Dopo.pdf"_s, "%PDF-2")}}));
    const QString ticket = newTicket();
    // Plays the part of the record's save: it sends Foto under the new id. The event that follows
    // has only Dopo left to send.
    runTask(upload(ticket));
    runTask(bloc->add(ParentEntitySavedEvent{ticket}));
    EXPECT_TRUE(bloc->state().localFiles.empty());
    const std::vector<AttachmentModel> stored = runTask(m_files->getFiles(ticket, AttachmentParentType::ticket));
    QStringList names = namesOf(stored);
    // Sorted because the order of the repository's list is not what is tested. Sending Foto again
    // would show as a third name.
    names.sort();
    EXPECT_EQ(names, (QStringList{u"Dopo"_s, u"Foto"_s}));
    EXPECT_EQ(bloc->state().remoteFiles.size(), 2u);

    const auto sending = holder(std::nullopt);
    runTask(sending->add(AddAttachmentsEvent{{picked(u"Altra.jpg"_s, "\xFF\xD8other")}}));
    // Started but not waited for. The coroutine runs up to its first suspension inside add, so the
    // status is already uploading on the next line while the files are still on their way.
    QCoro::Task<> saved = sending->add(ParentEntitySavedEvent{newTicket()});
    EXPECT_EQ(sending->state().status, AttachmentsStatus::uploading);
    EXPECT_FALSE(sending->uploadOfPickedFiles()) << "a second copy of the files on their way";
    // Waits for the upload to end before the holder goes out of scope.
    runTask(std::move(saved));
}

TEST_F(AttachmentsBlocOnStack, ASaveWithoutLocalFilesStillPassesThroughUploadingAndReady)
{
    const auto bloc = holder(std::nullopt);
    runTask(bloc->add(ParentEntitySavedEvent{newTicket()}));
    // At least two, not exactly two: the stream opened by the save may add further statuses after
    // the first pair.
    ASSERT_GE(m_statuses.size(), 2u);
    EXPECT_EQ(m_statuses.at(0), AttachmentsStatus::uploading);
    EXPECT_EQ(m_statuses.at(1), AttachmentsStatus::ready);
    EXPECT_TRUE(bloc->isSubscribed());
}

TEST_F(AttachmentsBlocOnStack, FilesSentFromElsewhereArriveThroughTheOneRealtimeSubscription)
{
    const QString ticket = newTicket();
    const auto bloc = holder(ticket);
    // The holder subscribes for a parent known from the start, with no load event. The test goes
    // on only when the channel has joined, so that the file sent next arrives as a change and not
    // as part of the first list.
    ASSERT_TRUE(testing::waitUntil([&] { return bloc->isSubscribed() && testing::allChannelsJoined(*m_client); }));
    EXPECT_TRUE(bloc->state().remoteFiles.empty());

    // A file sent by another writer for the same parent, as a phone does.
    (void)uploaded(ticket, AttachmentParentType::ticket, picked(u"dal telefono.jpg"_s, "jpeg"));
    ASSERT_TRUE(testing::waitUntil([&] { return bloc->state().remoteFiles.size() == 1; }));
    EXPECT_EQ(bloc->state().remoteFiles.front().name, u"dal telefono"_s);
    EXPECT_EQ(bloc->state().status, AttachmentsStatus::ready);

    bloc->close();
    EXPECT_FALSE(bloc->isSubscribed());
    EXPECT_EQ(liveStreams(*bloc), 0u);
}

TEST_F(AttachmentsBlocOnStack, OverlappingLoadsLeaveOneLiveSubscriptionOnTheLastParent)
{
    const QString first = newTicket();
    const QString second = newTicket();
    (void)uploaded(second, AttachmentParentType::ticket, picked(u"secondo.pdf"_s, "2"));
    const auto bloc = holder(std::nullopt);
    // All three loads are started before one is waited for, so they overlap. The last two name the
    // same parent, which covers a repeated load as well as a changed one.
    QCoro::Task<> a = bloc->add(LoadAttachmentsEvent{first});
    QCoro::Task<> b = bloc->add(LoadAttachmentsEvent{second});
    QCoro::Task<> c = bloc->add(LoadAttachmentsEvent{second});
    runTask(std::move(a));
    runTask(std::move(b));
    runTask(std::move(c));
    EXPECT_EQ(liveStreams(*bloc), 1u);
    EXPECT_EQ(bloc->state().parentId, second);
    EXPECT_EQ(namesOf(bloc->state().remoteFiles), QStringList{u"secondo"_s});

    // The held subscription is the second parent's: a new file there arrives, none of the first's does.
    ASSERT_TRUE(testing::waitUntil([&] { return testing::allChannelsJoined(*m_client); }));
    (void)uploaded(first, AttachmentParentType::ticket, picked(u"primo.pdf"_s, "1"));
    (void)uploaded(second, AttachmentParentType::ticket, picked(u"nuovo.pdf"_s, "3"));
    // Two files are secondo, there from the start, and nuovo. A wrongly delivered primo could also
    // bring the count to two, which is why the names are checked as well.
    ASSERT_TRUE(testing::waitUntil([&] { return bloc->state().remoteFiles.size() == 2; }));
    EXPECT_EQ(namesOf(bloc->state().remoteFiles).size(), 2);
    EXPECT_FALSE(namesOf(bloc->state().remoteFiles).contains(u"primo"_s));
}

TEST_F(AttachmentsBlocOnStack, WithoutACompanyNothingLoadsAndPickedFilesAreRefused)
{
    const QString ticket = newTicket();
    (void)uploaded(ticket, AttachmentParentType::ticket, picked(u"a.pdf"_s, "1"));
    // Cleared before the holder is made, so that its own first load already finds no company.
    m_companyId.reset();
    const auto bloc = holder(ticket);
    // A load without a company leaves the status at initial and reports no error, while picking a
    // file, a user's action, fails with a message.
    EXPECT_EQ(bloc->state().status, AttachmentsStatus::initial);
    EXPECT_FALSE(bloc->isSubscribed());

    runTask(bloc->add(AddAttachmentsEvent{{picked(u"b.pdf"_s, "2")}}));
    EXPECT_EQ(bloc->state().status, AttachmentsStatus::failure);
    EXPECT_EQ(bloc->state().error, u"Company ID non trovato nella sessione"_s);

    // Signed in to the company later, the same holder loads.
    m_companyId = m_mine.companyId;
    // The event carries no id, so the holder falls back on the parent it was made with. The
    // earlier error must be gone afterwards.
    runTask(bloc->add(LoadAttachmentsEvent{}));
    EXPECT_EQ(namesOf(bloc->state().remoteFiles), QStringList{u"a"_s});
    EXPECT_FALSE(bloc->state().error);
}

TEST_F(AttachmentsBlocOnStack, ALoadWithoutAnyIdChangesNothing)
{
    const auto bloc = holder(std::nullopt);
    runTask(bloc->add(LoadAttachmentsEvent{u""_s}));
    // Not one change was signalled, which says more than the final status: a passing loading state
    // would have been recorded.
    EXPECT_TRUE(m_statuses.empty());
    EXPECT_EQ(bloc->state().status, AttachmentsStatus::initial);
}

TEST_F(AttachmentsBlocOnStack, PickedFilesUnderASavedParentAreUploadedAtOnce)
{
    const QString ticket = newTicket();
    const auto bloc = holder(ticket);
    load(*bloc);
    // Follows the stream that load has just waited for, so the deliveries of both uploads below
    // are counted.
    followStream(*bloc);
    runTask(bloc->add(AddAttachmentsEvent{{picked(u"uno.png"_s, "1"), picked(u"due.png"_s, "22")}}));
    EXPECT_EQ(bloc->state().remoteFiles.size(), 2u);
    EXPECT_TRUE(bloc->state().localFiles.empty());
    EXPECT_EQ(bloc->state().status, AttachmentsStatus::ready);
    // The stream's list of two has to be in before the statuses are cleared, or its late ready
    // could be recorded ahead of uploading.
    ASSERT_TRUE(testing::waitUntil([this] { return m_streamed == 2; }));

    m_statuses.clear();
    runTask(bloc->add(UploadAttachmentsEvent{{picked(u"tre.png"_s, "333")}, m_mine.companyId}));
    ASSERT_FALSE(m_statuses.empty());
    EXPECT_EQ(m_statuses.front(), AttachmentsStatus::uploading);
    // Searched for anywhere in the list, since a delivery of the stream can set ready before or
    // after it.
    EXPECT_NE(std::ranges::find(m_statuses, AttachmentsStatus::success), m_statuses.end());
    EXPECT_EQ(bloc->state().remoteFiles.size(), 3u);
    // Waits again, because a late delivery would set the status to ready over the failure expected
    // next.
    ASSERT_TRUE(testing::waitUntil([this] { return m_streamed == 3; }));

    // A file with neither bytes nor a readable path. The upload must end in failure with this
    // exact text and not register an empty file.
    runTask(bloc->add(AddAttachmentsEvent{{PickedFile{.name = u"vuoto.png"_s, .path = u"/nonexistent"_s}}}));
    EXPECT_EQ(bloc->state().status, AttachmentsStatus::failure);
    EXPECT_EQ(bloc->state().error,
              u"Exception: Errore caricamento: I bytes del file sono vuoti! Ricarica la pagina senza cache."_s);
}

TEST_F(AttachmentsBlocOnStack, RenameLinkAndViewModeOfSavedFiles)
{
    const QString ticket = newTicket();
    const QString customer = newCustomer();
    (void)uploaded(ticket, AttachmentParentType::ticket, picked(u"doc.pdf"_s, "1"));
    const auto bloc = holder(ticket);
    load(*bloc);
    const AttachmentModel file = bloc->state().remoteFiles.front();

    // The name is kept as typed, the spaces at both ends included.
    runTask(bloc->add(RenameAttachmentEvent{file, u" Contratto "_s}));
    EXPECT_EQ(bloc->state().remoteFiles.front().name, u" Contratto "_s);

    // The entry is read again from the state, since the rename changed it and the copy in file
    // still has the old name.
    runTask(bloc->add(ToggleAttachmentSelectionEvent{bloc->state().remoteFiles.front()}));
    runTask(bloc->add(LinkAttachmentsToEntityEvent{AttachmentParentType::customer, customer}));
    // The link works on the selection and empties it. The wait allows for an earlier change that
    // is delivered late and shows the file without its customer for a moment.
    EXPECT_TRUE(testing::waitUntil([&] { return bloc->state().remoteFiles.front().customerId == customer; }));
    EXPECT_TRUE(bloc->state().selectedFiles.empty());

    // Shown at once, before it is stored; a late realtime delivery of the earlier changes may show the old
    // mode for a moment, until the stored one arrives.
    QCoro::Task<> viewMode =
        bloc->add(UpdateAttachmentViewModeEvent{bloc->state().remoteFiles.front(), AttachmentViewMode::original});
    EXPECT_EQ(bloc->state().remoteFiles.front().viewMode, AttachmentViewMode::original);
    runTask(std::move(viewMode));
    EXPECT_TRUE(
        testing::waitUntil([&] { return bloc->state().remoteFiles.front().viewMode == AttachmentViewMode::original; }));
    // Asks the repository as well, because the holder shows the mode before it is stored and its
    // state alone would prove nothing about the row.
    EXPECT_EQ(runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)).front().viewMode,
              AttachmentViewMode::original);

    // The viewer's delete of a file also in the customer's documents only takes it off the ticket.
    runTask(bloc->add(DeleteSpecificAttachmentEvent{bloc->state().remoteFiles.front()}));
    EXPECT_TRUE(testing::waitUntil([&] { return bloc->state().remoteFiles.empty(); }));
    EXPECT_EQ(runTask(m_files->getFiles(customer, AttachmentParentType::customer)).size(), 1u);
}

// The viewer's word on a stored turn replaces the entry that still names the copy it turned, so the card shows the
// turned bytes at once. The stream may tell the stored row first, preview and all: that row stays, as nothing after
// it would tell it again.
TEST_F(AttachmentsBlocOnStack, ARotatedFileReplacesItsEntryUnlessTheStreamToldTheTurnFirst)
{
    const QString ticket = newTicket();
    (void)uploaded(ticket, AttachmentParentType::ticket, picked(u"foto.png"_s, encodedImage({64, 48}, Qt::red)));
    const auto bloc = holder(ticket);
    load(*bloc);
    const AttachmentModel held = bloc->state().remoteFiles.front();
    // An invented turn that is never stored: the path gets a 2 at its end and the bytes are a
    // marker. The entry must become equal to it, which shows that the event replaces the whole
    // entry without asking the backend.
    AttachmentModel turned = held;
    turned.storagePath = *held.storagePath + u"2"_s;
    turned.localBytes = QByteArray("turned");
    runTask(bloc->add(AttachmentUpdatedEvent{turned, held.storagePath}));
    EXPECT_EQ(bloc->state().remoteFiles.front(), turned);
    EXPECT_EQ(bloc->state().status, AttachmentsStatus::ready);

    m_clock->advance(std::chrono::seconds(1));
    // Turns the file as it was first stored, as the invented copy above has no object behind it.
    AttachmentModel stored = runTask(m_files->rotateAttachment(held, 1));
    const auto storedRow = [&] { return runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)).front(); };
    // Waits until the stored row names the preview of the turned file and the holder shows that
    // same row. From here on the stream has told the turn, which is the second case of the test.
    ASSERT_TRUE(testing::waitUntil([&] {
        const AttachmentModel row = storedRow();
        return row.thumbnailPath == *stored.storagePath + u".preview.jpg"_s && bloc->state().remoteFiles.front() == row;
    }));
    // Makes the event poorer than the row already shown. Since no entry has the old path any more,
    // the event must change nothing; taking it in would lose the preview.
    stored.thumbnailPath.reset();
    runTask(bloc->add(AttachmentUpdatedEvent{stored, held.storagePath}));
    EXPECT_EQ(bloc->state().remoteFiles.front().thumbnailPath, *stored.storagePath + u".preview.jpg"_s);
    EXPECT_EQ(bloc->state().remoteFiles.front(), storedRow());

    // Still a saved file: the viewer's delete reaches the backend.
    runTask(bloc->add(DeleteSpecificAttachmentEvent{bloc->state().remoteFiles.front()}));
    EXPECT_TRUE(runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)).empty());
}

TEST_F(AttachmentsBlocOnStack, LocalFilesAreRenamedLinkedSelectedAndDeletedInMemoryOnly)
{
    const auto bloc = holder(std::nullopt);
    runTask(bloc->add(AddAttachmentsEvent{{picked(u"a.jpg"_s, "1"), picked(u"b.jpg"_s, "2")}}));
    const AttachmentModel a = bloc->state().localFiles.at(0);
    runTask(bloc->add(RenameAttachmentEvent{a, u"carta"_s}));
    EXPECT_EQ(bloc->state().localFiles.at(0).name, u"carta"_s);

    // Read again after the rename, so that the selection is made with the entry as the state now
    // holds it.
    const AttachmentModel renamed = bloc->state().localFiles.at(0);
    runTask(bloc->add(ToggleAttachmentSelectionEvent{renamed}));
    // The second toggle takes the file off the selection and the third puts it back, so the link
    // below applies to the first file alone.
    runTask(bloc->add(ToggleAttachmentSelectionEvent{renamed}));
    EXPECT_TRUE(bloc->state().selectedFiles.empty());
    runTask(bloc->add(ToggleAttachmentSelectionEvent{renamed}));
    const QString customer = newCustomer();
    runTask(bloc->add(LinkAttachmentsToEntityEvent{AttachmentParentType::customer, customer}));
    EXPECT_EQ(bloc->state().localFiles.at(0).customerId, customer);
    EXPECT_FALSE(bloc->state().localFiles.at(1).customerId);

    runTask(bloc->add(SelectAllAttachmentsEvent{}));
    // Compared as whole lists, so the selection must also keep the order of allFiles.
    EXPECT_EQ(bloc->state().selectedFiles, bloc->state().allFiles());
    // Deletes what is selected, here both files. They have no stored row, so the lists are emptied
    // and the status is ready again.
    runTask(bloc->add(DeleteAttachmentsEvent{}));
    EXPECT_TRUE(bloc->state().localFiles.empty());
    EXPECT_TRUE(bloc->state().selectedFiles.empty());
    EXPECT_EQ(bloc->state().status, AttachmentsStatus::ready);
}

} // namespace
} // namespace korvan
