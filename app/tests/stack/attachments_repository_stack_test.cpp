/*
 * Exercises the attachments repository against a real stack: uploading, listing, renaming,
 * linking, rotating, deleting, live streams and access from outside the company. Tests typically
 * create a parent record, act through the repository, then read the row back with getFiles and the
 * stored bytes straight from storage, so that row and object are checked separately. Images with
 * unequal sides make a quarter turn visible as swapped dimensions. The manual clock is moved on
 * before a rotation that should store a new object, because the time is part of its path. Changes
 * that arrive on their own, such as previews and stream deliveries, are awaited by polling.
 */
#include "attachments_on_stack.h"

#include "core/data/app_exception.h"

#include <supabase/storage.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::runTask;

// Encodes a plain red image as PNG in memory. Tests pass unequal sides, since a square would look
// the same size after a quarter turn.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Decodes the bytes to measure them, so it also proves they are an image: undecodable data gives a
// null image of size 0 by 0, which matches none of the expected sizes.
QSize sizeOf(const QByteArray &bytes)
{
    return QImage::fromData(bytes).size();
}

class AttachmentsRepositoryOnStack : public testing::AttachmentsOnStack
{
protected:
    // Reads through the storage client instead of the repository, giving an independent view of
    // what is stored. It throws when the object can't be fetched, and tests rely on that to show
    // an object is gone.
    QByteArray object(Bucket bucket, const QString &path)
    {
        return runTask(m_client->storage().from(bucketName(bucket)).download(path));
    }
};

TEST_F(AttachmentsRepositoryOnStack, UploadStoresTheObjectAndRegistersItsRowUnderTheParent)
{
    const QString ticket = newTicket();
    // Pins the time so the whole object path can be predicted: 1700000000000 becomes the prefix of
    // the file name in storage.
    m_clock->setNow(QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC));
    runTask(m_files->uploadAndRegisterFile(Bucket::documents, m_mine.companyId, ticket, AttachmentParentType::ticket,
                                           UploadSource{.pickedFile = picked(u"Foto Cliente.JPG"_s, "1234")}));
    const auto files = runTask(m_files->getFiles(ticket, AttachmentParentType::ticket));
    ASSERT_EQ(files.size(), 1u);
    const AttachmentModel &file = files.front();
    // The row keeps the name as the user saw it, with its space and without the extension, whose
    // capitals survive. In the path below, the space turns into an underscore.
    EXPECT_EQ(file.name, u"Foto Cliente"_s);
    EXPECT_EQ(file.extension, u"JPG"_s);
    EXPECT_EQ(file.fileSize, 4);
    EXPECT_EQ(file.ticketId, ticket);
    EXPECT_FALSE(file.customerId);
    EXPECT_FALSE(file.viewMode);
    EXPECT_TRUE(file.createdAt);
    EXPECT_EQ(file.storagePath, m_mine.companyId + u"/ticket/"_s + ticket + u"/1700000000000_Foto_Cliente.JPG"_s);
    EXPECT_EQ(object(Bucket::documents, *file.storagePath), "1234");
    // No bucket is passed here, and the bytes still come from documents, where the upload put
    // them.
    EXPECT_EQ(runTask(m_files->downloadAttachmentBytes(*file.storagePath)), "1234");
}

TEST_F(AttachmentsRepositoryOnStack, NamesExtensionsAndSizesAsPicked)
{
    // A name without a dot has an empty extension, and a doubled extension is stripped whole, so
    // a.pdf.pdf becomes a. A stated size wins over the byte count (5000 against 2 bytes), while a
    // size of 0 gives way to it (1234).
    const struct
    {
        PickedFile file;
        QString name;
        QString extension;
        qint64 size;
    } cases[] = {
        {picked(u"README"_s, "abc"), u"README"_s, u""_s, 3},
        {picked(u"a.pdf.pdf"_s, "%PDF"), u"a"_s, u"pdf"_s, 4},
        {picked(u"big.png"_s, "12", 5000), u"big"_s, u"png"_s, 5000},
        {picked(u"zero.png"_s, QByteArray(1234, 'x'), 0), u"zero"_s, u"png"_s, 1234},
    };
    for (const auto &c : cases) {
        // A new customer for each case keeps its list down to the one file under test. The case is
        // passed as a copy, so its name is still there for the failure message.
        const AttachmentModel file = uploaded(newCustomer(), AttachmentParentType::customer, c.file);
        EXPECT_EQ(file.name, c.name) << c.file.name.toStdString();
        EXPECT_EQ(file.extension, c.extension);
        EXPECT_EQ(file.fileSize, c.size);
    }
}

TEST_F(AttachmentsRepositoryOnStack, AFileWithoutBytesIsRefusedAndNothingIsStored)
{
    const QString ticket = newTicket();
    // The stated size of 10 must not hide that there is nothing to send: no bytes are loaded and
    // the path can't be read.
    const PickedFile missing{.name = u"gone.pdf"_s, .size = 10, .path = u"/nonexistent/gone.pdf"_s};
    const QString failure =
        failureOf(m_files->uploadAndRegisterFile(Bucket::documents, m_mine.companyId, ticket,
                                                 AttachmentParentType::ticket, UploadSource{.pickedFile = missing}));
    EXPECT_EQ(failure, u"Errore caricamento: I bytes del file sono vuoti! Ricarica la pagina senza cache."_s);
    // Row and folder are checked apart, since a refusal that came too late could leave one without
    // the other.
    EXPECT_TRUE(runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)).empty());
    EXPECT_TRUE(
        runTask(m_client->storage().from(u"documents"_s).list(m_mine.companyId + u"/ticket/"_s + ticket)).isEmpty());
}

TEST_F(AttachmentsRepositoryOnStack, APickedFileIsReadFromItsPathWhenNotLoaded)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(u"scan.pdf"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-on-disk");
    // Closing flushes the text to disk, so the upload reads all 12 bytes.
    file.close();
    // Neither bytes nor size are given, so both the content and the stored size of 12 must come
    // from the file at the path.
    const AttachmentModel stored =
        uploaded(newNote(), AttachmentParentType::note, PickedFile{.name = u"scan.pdf"_s, .path = file.fileName()});
    EXPECT_EQ(stored.fileSize, 12);
    EXPECT_EQ(object(Bucket::documents, *stored.storagePath), "%PDF-on-disk");
}

TEST_F(AttachmentsRepositoryOnStack, FilesAreListedOldestFirst)
{
    const QString order = newOrder();
    // Sorted by name these would come out as due, tre, uno, so the expected order can't be met by
    // an alphabetical listing.
    for (const QString &name : {u"uno.png"_s, u"due.png"_s, u"tre.png"_s})
        (void)uploaded(order, AttachmentParentType::customerOrder, picked(name, "x"));
    QStringList names;
    for (const AttachmentModel &file : runTask(m_files->getFiles(order, AttachmentParentType::customerOrder)))
        names.append(file.name);
    EXPECT_EQ(names, (QStringList{u"uno"_s, u"due"_s, u"tre"_s}));
}

TEST_F(AttachmentsRepositoryOnStack, RenameLinkAndViewModeChangeOnlyTheirColumn)
{
    const QString ticket = newTicket();
    const QString customer = newCustomer();
    const AttachmentModel file = uploaded(ticket, AttachmentParentType::ticket, picked(u"scan.jpg"_s, "jpg"));
    // The outer spaces and the apostrophe are deliberate: the name is stored exactly as given,
    // without trimming or escaping.
    runTask(m_files->renameAttachment(*file.id, u" Carta d'identità "_s));
    runTask(m_files->linkFileToEntity(*file.id, customer));
    runTask(m_files->updateAttachmentViewMode(*file.id, AttachmentViewMode::original));

    const AttachmentModel stored = runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)).front();
    EXPECT_EQ(stored.name, u" Carta d'identità "_s);
    EXPECT_EQ(stored.extension, u"jpg"_s);
    // Renaming touches the row alone. The object stays at the path made from its first name.
    EXPECT_EQ(stored.storagePath, file.storagePath);
    EXPECT_EQ(stored.viewMode, AttachmentViewMode::original);
    EXPECT_EQ(stored.customerId, customer);
    EXPECT_EQ(stored.ticketId, ticket);
    // One row, listed under both parents.
    EXPECT_EQ(runTask(m_files->getFiles(customer, AttachmentParentType::customer)).front().id, file.id);
}

TEST_F(AttachmentsRepositoryOnStack, RotationStoresATurnedCopyBesideTheOldObject)
{
    const QString ticket = newTicket();
    const AttachmentModel file = uploaded(ticket, AttachmentParentType::ticket, picked(u"foto.png"_s, pngOf(40, 10)));
    // Turns are quarter turns, so 4 and 8 are full circles. The file comes back equal to what was
    // passed, with its old path.
    EXPECT_EQ(runTask(m_files->rotateAttachment(file, 4)), file);
    EXPECT_EQ(runTask(m_files->rotateAttachment(file, 8)), file);

    // Moves the time prefix on, so the turned copy gets a path of its own.
    m_clock->advance(std::chrono::seconds(5));
    // Five turns count as one, as 5 modulo 4 is 1, and the 40 by 10 image becomes 10 by 40.
    const AttachmentModel turned = runTask(m_files->rotateAttachment(file, 5));
    EXPECT_NE(turned.storagePath, file.storagePath);
    EXPECT_TRUE(turned.storagePath->endsWith(u"_foto.png"_s));
    EXPECT_TRUE(turned.storagePath->startsWith(m_mine.companyId + u"/ticket/"_s + ticket + u'/'));
    EXPECT_EQ(sizeOf(*turned.localBytes), QSize(10, 40));
    EXPECT_EQ(turned.fileSize, turned.localBytes->size());
    EXPECT_EQ(sizeOf(object(Bucket::documents, *turned.storagePath)), QSize(10, 40));
    // The earlier object is still there with its first dimensions: rotation adds an object and
    // points the row at it, and does not overwrite.
    EXPECT_EQ(sizeOf(object(Bucket::documents, *file.storagePath)), QSize(40, 10));

    const AttachmentModel stored = runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)).front();
    EXPECT_EQ(stored.storagePath, turned.storagePath);
    EXPECT_EQ(stored.fileSize, turned.fileSize);
}

TEST_F(AttachmentsRepositoryOnStack, APhotosPreviewFollowsItsUploadRotationAndDeletion)
{
    const QString ticket = newTicket();
    // The backend makes a photo's preview after the upload's answer: the row names it a moment later.
    const auto previewed = [&](const QString &storagePath) {
        AttachmentModel stored;
        // The path is compared as well as the preview, so that after a rotation a row still
        // describing the earlier object is not accepted. The wait's result is ignored: on a
        // timeout the last row read is returned, and the caller's assertion on thumbnailPath
        // fails.
        testing::waitUntil([&] {
            stored = runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)).front();
            return stored.storagePath == storagePath && stored.thumbnailPath.has_value();
        });
        return stored;
    };
    const AttachmentModel file =
        previewed(*uploaded(ticket, AttachmentParentType::ticket, picked(u"foto.png"_s, pngOf(800, 400))).storagePath);
    ASSERT_TRUE(file.thumbnailPath);
    EXPECT_EQ(*file.thumbnailPath, *file.storagePath + u".preview.jpg"_s);
    // The preview keeps the proportions at half the size: 800 by 400 gives 400 by 200. After the
    // quarter turn below, the photo is 400 by 800 and its preview 200 by 400.
    EXPECT_EQ(sizeOf(object(Bucket::documents, *file.thumbnailPath)), QSize(400, 200));

    m_clock->advance(std::chrono::seconds(1));
    const AttachmentModel turned = runTask(m_files->rotateAttachment(file, 1));
    const AttachmentModel stored = previewed(*turned.storagePath);
    ASSERT_TRUE(stored.thumbnailPath);
    EXPECT_EQ(*stored.thumbnailPath, *turned.storagePath + u".preview.jpg"_s);
    EXPECT_EQ(sizeOf(object(Bucket::documents, *stored.thumbnailPath)), QSize(200, 400));

    // The row passed in is the one read after the new preview was made, so it names both objects
    // that have to disappear.
    runTask(m_files->deleteFiles(Bucket::documents, AttachmentParentType::ticket, {stored}));
    EXPECT_ANY_THROW((void)object(Bucket::documents, *stored.storagePath));
    EXPECT_ANY_THROW((void)object(Bucket::documents, *stored.thumbnailPath));
}

TEST_F(AttachmentsRepositoryOnStack, RotationRefusesAFileWithoutPathAndUpdatesNoRowForAnUnsavedOne)
{
    // The path is present but empty, and it is refused as missing all the same.
    EXPECT_EQ(failureOf(m_files->rotateAttachment(AttachmentModel{.name = u"x"_s, .storagePath = u""_s}, 1)),
              u"Impossibile ruotare: storagePath mancante."_s);

    const QString ticket = newTicket();
    const AttachmentModel file = uploaded(ticket, AttachmentParentType::ticket, picked(u"foto.png"_s, pngOf(4, 2)));
    AttachmentModel unsaved = file;
    // Without an id there is no row to update. The turned object is still stored, 2 by 4 from 4 by
    // 2, but the saved row goes on naming the first path.
    unsaved.id.reset();
    m_clock->advance(std::chrono::seconds(1));
    const AttachmentModel turned = runTask(m_files->rotateAttachment(unsaved, 1));
    EXPECT_EQ(sizeOf(object(Bucket::documents, *turned.storagePath)), QSize(2, 4));
    EXPECT_EQ(runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)).front().storagePath, file.storagePath);
}

TEST_F(AttachmentsRepositoryOnStack, AShippingDocumentsFileIsStoredReadAndRotatedInCompanyDocuments)
{
    const QString document = newShippingDocument();
    // This upload takes the other form of source, raw bytes with a file name, in place of a picked
    // file.
    runTask(m_files->uploadAndRegisterFile(Bucket::companyDocuments, m_mine.companyId, document,
                                           AttachmentParentType::shippingDocument,
                                           UploadSource{.rawBytes = pngOf(6, 3), .rawFileName = u"ddt.png"_s}));
    const AttachmentModel file = runTask(m_files->getFiles(document, AttachmentParentType::shippingDocument)).front();
    EXPECT_EQ(file.bucket(), Bucket::companyDocuments);
    EXPECT_EQ(sizeOf(object(Bucket::companyDocuments, *file.storagePath)), QSize(6, 3));
    // The same path in documents must hold nothing, which shows that the object went to one bucket
    // and not to both.
    EXPECT_ANY_THROW((void)object(Bucket::documents, *file.storagePath));

    m_clock->advance(std::chrono::seconds(1));
    const AttachmentModel turned = runTask(m_files->rotateAttachment(file, 1));
    EXPECT_EQ(sizeOf(object(Bucket::companyDocuments, *turned.storagePath)), QSize(3, 6));
    // The bucket is taken from the rotated model itself, so this also checks that rotation keeps
    // the file tied to company_documents.
    EXPECT_EQ(sizeOf(runTask(m_files->downloadAttachmentBytes(*turned.storagePath, turned.bucket()))), QSize(3, 6));

    // Copied to a customer, taken off the document, then deleted from the customer's list (whose files are
    // in documents): its object still goes from company_documents.
    const QString customer = newCustomer();
    runTask(m_files->linkFileToEntity(*file.id, customer));
    // Read again after linking, so the model carries the customer as well as the document. The row
    // already names the turned object, because the rotation above updated it.
    const AttachmentModel shared = runTask(m_files->getFiles(customer, AttachmentParentType::customer)).front();
    runTask(m_files->deleteFiles(Bucket::companyDocuments, AttachmentParentType::shippingDocument, {shared}));
    // The first deletion merely took the file off the document, so the row is still found under
    // the customer.
    const AttachmentModel customers = runTask(m_files->getFiles(customer, AttachmentParentType::customer)).front();
    // The bucket passed is documents, though the object lies in company_documents. The check that
    // follows holds only if deletion goes by where the file really is.
    runTask(m_files->deleteFiles(Bucket::documents, AttachmentParentType::customer, {customers}));
    EXPECT_ANY_THROW((void)object(Bucket::companyDocuments, *turned.storagePath));
}

TEST_F(AttachmentsRepositoryOnStack, DeletingAFileSharedWithACustomerOnlyDetachesItUntilItsLastParent)
{
    const QString ticket = newTicket();
    const QString customer = newCustomer();
    const AttachmentModel file = uploaded(ticket, AttachmentParentType::ticket, picked(u"doc.pdf"_s, "%PDF"));
    runTask(m_files->linkFileToEntity(*file.id, customer));
    // The model returned by the upload predates the link and knows no customer, so the row is
    // fetched again before deleting.
    const AttachmentModel shared = runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)).front();

    runTask(m_files->deleteFiles(Bucket::documents, AttachmentParentType::ticket, {shared}));
    EXPECT_TRUE(runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)).empty());
    const auto kept = runTask(m_files->getFiles(customer, AttachmentParentType::customer));
    ASSERT_EQ(kept.size(), 1u);
    // The row survives with its ticket cleared, and the object stays as long as the customer still
    // refers to it.
    EXPECT_FALSE(kept.front().ticketId);
    EXPECT_EQ(object(Bucket::documents, *file.storagePath), "%PDF");

    // The customer is now the last parent, so this time both the row and the object go.
    runTask(m_files->deleteFiles(Bucket::documents, AttachmentParentType::customer, kept));
    EXPECT_TRUE(runTask(m_files->getFiles(customer, AttachmentParentType::customer)).empty());
    EXPECT_ANY_THROW((void)object(Bucket::documents, *file.storagePath));
}

TEST_F(AttachmentsRepositoryOnStack, AnEmptyOtherKeyCountsAsNoOtherParentAndLocalFilesAreSkipped)
{
    const QString ticket = newTicket();
    AttachmentModel file = uploaded(ticket, AttachmentParentType::ticket, picked(u"solo.pdf"_s, "%PDF"));
    // An empty string, unlike an unset value, could be taken for a second parent, and the file
    // would then be detached instead of deleted.
    file.customerId = u""_s;
    // This entry has bytes but neither an id nor a storage path. It is put first in the list to
    // show that skipping it doesn't stop the deletion of the file behind it.
    const AttachmentModel local{.name = u"local"_s, .localBytes = QByteArray("x")};
    runTask(m_files->deleteFiles(Bucket::documents, AttachmentParentType::ticket, {local, file}));
    EXPECT_TRUE(runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)).empty());
    EXPECT_ANY_THROW((void)object(Bucket::documents, *file.storagePath));
}

TEST_F(AttachmentsRepositoryOnStack, TheStreamDeliversTheParentsWholeListOnEveryChange)
{
    const QString ticket = newTicket();
    (void)uploaded(ticket, AttachmentParentType::ticket, picked(u"first.pdf"_s, "1"));
    (void)uploaded(newTicket(), AttachmentParentType::ticket, picked(u"elsewhere.pdf"_s, "1"));
    QObject owner;
    std::vector<std::vector<AttachmentModel>> deliveries;
    AttachmentsStream *stream = m_files->getFilesStream(ticket, AttachmentParentType::ticket, &owner);
    QObject::connect(stream, &AttachmentsStream::files, &owner,
                     [&](const std::vector<AttachmentModel> &files) { deliveries.push_back(files); });
    // The first delivery is the list as it already stands: first.pdf alone, without the file
    // uploaded to the other ticket.
    ASSERT_TRUE(testing::waitUntil([&] { return !deliveries.empty(); }));
    EXPECT_EQ(deliveries.back().size(), 1u);
    // A change made before the channel has joined could be missed, so the next upload waits for
    // that.
    ASSERT_TRUE(testing::waitUntil([&] { return testing::allChannelsJoined(*m_client); }));

    (void)uploaded(ticket, AttachmentParentType::ticket, picked(u"second.pdf"_s, "2"));
    // A delivery replaces the one before it. After the second upload it holds 2 files, not just
    // the new one.
    ASSERT_TRUE(testing::waitUntil([&] { return deliveries.back().size() == 2; }));
    for (const AttachmentModel &file : deliveries.back())
        EXPECT_EQ(file.ticketId, ticket);

    stream->cancel();
    // Counted after cancelling, so a delivery that came earlier isn't mistaken for a late one.
    const std::size_t seen = deliveries.size();
    (void)uploaded(ticket, AttachmentParentType::ticket, picked(u"third.pdf"_s, "3"));
    // Proving that nothing arrives means waiting out the full time, so the limit is kept to 700
    // milliseconds.
    EXPECT_FALSE(testing::waitUntil([&] { return deliveries.size() > seen; }, std::chrono::milliseconds(700)));
}

// The backend names a photo's preview after the upload's answer; an open card learns of it from its stream.
TEST_F(AttachmentsRepositoryOnStack, TheStreamBringsAPhotosPreviewOnceMade)
{
    const QString ticket = newTicket();
    QObject owner;
    std::vector<AttachmentModel> latest;
    AttachmentsStream *stream = m_files->getFilesStream(ticket, AttachmentParentType::ticket, &owner);
    QObject::connect(stream, &AttachmentsStream::files, &owner,
                     [&](const std::vector<AttachmentModel> &files) { latest = files; });
    // Joining comes before the upload, so that the later change to the row, which adds the
    // preview, reaches the stream.
    ASSERT_TRUE(testing::waitUntil([&] { return testing::allChannelsJoined(*m_client); }));

    const AttachmentModel file = uploaded(ticket, AttachmentParentType::ticket, picked(u"foto.png"_s, pngOf(800, 400)));
    // The file may first be delivered without a preview, so the wait asks for both the row and its
    // thumbnail path.
    ASSERT_TRUE(testing::waitUntil([&] { return latest.size() == 1 && latest.front().thumbnailPath.has_value(); }));
    EXPECT_EQ(latest.front().thumbnailPath, *file.storagePath + u".preview.jpg"_s);
}

TEST_F(AttachmentsRepositoryOnStack, AnotherCompanyNeitherSeesNorChangesTheFilesOrTheirObjects)
{
    const QString ticket = newTicket();
    const QString document = newShippingDocument();
    const AttachmentModel file = uploaded(ticket, AttachmentParentType::ticket, picked(u"mine.pdf"_s, "%PDF"));
    runTask(m_files->uploadAndRegisterFile(Bucket::companyDocuments, m_mine.companyId, document,
                                           AttachmentParentType::shippingDocument,
                                           UploadSource{.rawBytes = "ddt", .rawFileName = u"ddt.pdf"_s}));
    const AttachmentModel ddt = runTask(m_files->getFiles(document, AttachmentParentType::shippingDocument)).front();

    EXPECT_TRUE(runTask(m_theirFiles->getFiles(ticket, AttachmentParentType::ticket)).empty());
    EXPECT_FALSE(failureOf(m_theirFiles->downloadAttachmentBytes(*file.storagePath)).isEmpty());
    EXPECT_FALSE(
        failureOf(m_theirFiles->downloadAttachmentBytes(*ddt.storagePath, Bucket::companyDocuments)).isEmpty());
    // Listing a foreign folder isn't an error, it just comes back empty, whereas the downloads
    // above fail.
    for (const QString &bucket : {u"documents"_s, u"company_documents"_s})
        EXPECT_TRUE(runTask(m_theirClient->storage().from(bucket).list(m_mine.companyId)).isEmpty());

    // Neither call throws, as runTask would pass a failure on to the test. The changes simply
    // reach none of the first company's rows, so the proof lies in reading everything back below.
    runTask(m_theirFiles->renameAttachment(*file.id, u"preso"_s));
    // The other company is handed complete models, with real ids and paths from both buckets, so
    // knowing them must not be enough to delete.
    runTask(m_theirFiles->deleteFiles(Bucket::documents, AttachmentParentType::ticket, {file, ddt}));
    const AttachmentModel still = runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)).front();
    EXPECT_EQ(still.name, u"mine"_s);
    EXPECT_EQ(object(Bucket::documents, *file.storagePath), "%PDF");
    EXPECT_EQ(object(Bucket::companyDocuments, *ddt.storagePath), "ddt");

    // Their live list of the same parent stays empty while files arrive there.
    QObject owner;
    std::vector<std::size_t> seen;
    AttachmentsStream *stream = m_theirFiles->getFilesStream(ticket, AttachmentParentType::ticket, &owner);
    QObject::connect(stream, &AttachmentsStream::files, &owner,
                     [&](const std::vector<AttachmentModel> &files) { seen.push_back(files.size()); });
    // At least one delivery is needed before going on, because the check below reads the last
    // element. The joined channel makes the silence that follows meaningful.
    ASSERT_TRUE(testing::waitUntil([&] { return !seen.empty() && testing::allChannelsJoined(*m_theirClient); }));
    (void)uploaded(ticket, AttachmentParentType::ticket, picked(u"later.pdf"_s, "2"));
    EXPECT_FALSE(testing::waitUntil([&] { return seen.back() > 0; }, std::chrono::milliseconds(700)));

    // Writing into the first company's folder or rows under its id is refused.
    EXPECT_FALSE(failureOf(m_theirFiles->uploadAndRegisterFile(
                               Bucket::documents, m_mine.companyId, ticket, AttachmentParentType::ticket,
                               UploadSource{.rawBytes = "x", .rawFileName = u"x.pdf"_s}))
                     .isEmpty());
    // The two rows are mine.pdf and later.pdf, so the refused upload left none behind.
    EXPECT_EQ(runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)).size(), 2u);
}

TEST_F(AttachmentsRepositoryOnStack, AMemberWritesNeitherPreviewsNorPathsOutsideTheCompanyFolder)
{
    const QString ticket = newTicket();
    const AttachmentModel file = uploaded(ticket, AttachmentParentType::ticket, picked(u"a.jpg"_s, "1"));
    // Updates the table directly, past the repository, so the backend's own rules are what
    // answers. An empty result means the write was accepted.
    const auto write = [&](QJsonObject values) {
        return failureOf(m_client->from(u"attachments"_s).update(values).eq(u"id"_s, *file.id).execute());
    };
    // The path lies in the member's own company folder and is still refused, as is the cropped one
    // below: these columns are closed to members whatever folder is named.
    EXPECT_FALSE(write(QJsonObject{{u"thumbnail_path"_s, m_mine.companyId + u"/t.jpg"_s}}).isEmpty());
    EXPECT_FALSE(write(QJsonObject{{u"cropped_storage_path"_s, m_mine.companyId + u"/c.jpg"_s}}).isEmpty());
    // Here the column isn't the obstacle but the folder, which belongs to the other company.
    EXPECT_FALSE(write(QJsonObject{{u"storage_path"_s, m_theirs.companyId + u"/ticket/x/1_a.jpg"_s}}).isEmpty());
    EXPECT_FALSE(write(QJsonObject{{u"view_mode"_s, u"rotated"_s}}).isEmpty());
    // The one accepted write shows that the helper, the row and the member's rights are in order,
    // so the refusals above come from the values sent.
    EXPECT_TRUE(write(QJsonObject{{u"view_mode"_s, u"cropped"_s}}).isEmpty());
    const AttachmentModel stored = runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)).front();
    EXPECT_EQ(stored.storagePath, file.storagePath);
    EXPECT_FALSE(stored.thumbnailPath);
}

TEST_F(AttachmentsRepositoryOnStack, ASignedOutCallerReadsListsAndWritesNothing)
{
    const QString ticket = newTicket();
    const AttachmentModel file = uploaded(ticket, AttachmentParentType::ticket, picked(u"mine.pdf"_s, "%PDF"));
    // The client has the publishable key but never signs in, so it stands for a caller with no
    // user behind it.
    auto anonymous = std::make_shared<supabase::Client>(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
    runTask(anonymous->initialize());

    // Reading the table fails outright for this caller, while listing a bucket below gives an
    // empty result, so the two need different checks.
    EXPECT_ANY_THROW((void)runTask(anonymous->from(u"attachments"_s).select().execute()));
    // The row names an existing company and ticket, so a refusal can't be put down to a parent
    // that doesn't exist.
    EXPECT_ANY_THROW((void)runTask(
        anonymous->from(u"attachments"_s)
            .insert(QJsonObject{{u"company_id"_s, m_mine.companyId}, {u"name"_s, u"x"_s}, {u"ticket_id"_s, ticket}})
            .execute()));
    for (const QString &bucket : {u"documents"_s, u"company_documents"_s}) {
        EXPECT_TRUE(runTask(anonymous->storage().from(bucket).list(m_mine.companyId)).isEmpty())
            << bucket.toStdString();
        // The target follows the usual folder layout of company, parent type and parent id, so the
        // missing sign-in is what should stop it.
        EXPECT_ANY_THROW((void)runTask(
            anonymous->storage().from(bucket).upload(m_mine.companyId + u"/ticket/"_s + ticket + u"/1_x.pdf"_s, "x")));
    }
    // The object does exist at this path, since the upload above succeeded, so the failure is not
    // that of a wrong path.
    EXPECT_ANY_THROW((void)runTask(anonymous->storage().from(u"documents"_s).download(*file.storagePath)));
}

} // namespace
} // namespace korvan
