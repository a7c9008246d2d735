/*
 * Exercises the attachments card of a record from the outside: naming, importing, selecting,
 * downloading, exporting, the phone upload, the viewer it opens and the thumbnails on its tiles.
 * The fixture joins a real AttachmentsBloc to a backend address that refuses connections, and
 * replaces file dialogs, downloads and rotation with fakes it can steer. A click on the card
 * either becomes an event whose outcome is read from the bloc's state, or ends in a snack bar or
 * in files inside a temporary folder. Services have to be replaced before the card is built, and
 * scripted dialog answers set up before the click that needs them. The last groups check the
 * thumbnail cache, loader and tile without a card.
 */
#include "core/data/app_exception.h"
#include "core/data/preferences_store.h"
#include "core/theme/korvan_theme.h"
#include "core/utils/image_utils.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/blocs/attachments_bloc.h"
#include "features/attachments/data/attachments_repository.h"
#include "features/attachments/ui/attachment_grid.h"
#include "features/attachments/ui/attachment_icons.h"
#include "features/attachments/ui/attachment_tile.h"
#include "features/attachments/ui/attachment_viewer_screen.h"
#include "features/attachments/ui/busy_dialog.h"
#include "features/attachments/ui/quick_rename_dialog.h"
#include "features/attachments/ui/shared_attachments_section.h"
#include "features/attachments/ui/thumbnail_cache.h"
#include "features/attachments/ui/thumbnail_loader.h"
#include "holder_test_support.h"
#include "modal_script.h"
#include "pending_answer.h"
#include "requests_in_flight.h"
#include "shown_icons.h"
#include "tile_pictures.h"

#include "encoded_images.h"
#include "run_task.h"
#include <supabase/client.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::encodedImage;
using testing::ModalScript;
using testing::settle;

// The size is read before the bytes are moved away. That is sound because braced initialisers are
// evaluated in the order written, so .size has to stay ahead of .bytes. The path is given only
// where a test needs an original on disk.
PickedFile picked(const QString &name, QByteArray bytes, std::optional<QString> path = std::nullopt)
{
    return {.name = name, .size = bytes.size(), .bytes = std::move(bytes), .path = std::move(path)};
}

// Gives an empty text while no bar is showing, so it can be polled inside settle before the
// message has come up.
QString snackText(QWidget *context)
{
    const SnackBar *bar = SnackBar::current(context);
    return bar ? bar->text() : QString();
}

// Types into the name dialog and presses its confirm button, or presses "Salta" when given nothing.
std::function<void(QDialog &)> answerName(std::optional<QString> typed, QStringList *titles = nullptr,
                                          QStringList *proposals = nullptr)
{
    // Everything is captured by value, but titles and proposals are pointers, so the caller's
    // lists must outlive the script. The cast is to a reference and throws if some other dialog
    // turns up, which keeps an answer from being spent on the wrong question.
    return [=](QDialog &dialog) {
        auto &rename = dynamic_cast<QuickRenameDialog &>(dialog);
        if (titles)
            titles->append(rename.windowTitle());
        // The proposal is read before the field is overwritten, so it is what the dialog offered
        // and not what is typed next.
        if (proposals)
            proposals->append(rename.nameField()->text());
        // No text stands for skipping the file. An empty or blank text is different: it is typed
        // and confirmed.
        if (!typed) {
            QTest::mouseClick(rename.skipButton(), Qt::LeftButton);
            return;
        }
        rename.nameField()->setText(*typed);
        QTest::keyClick(rename.nameField(), Qt::Key_Return);
    };
}

// Answers a dialog by the object name of one of its buttons, for questions that have no text to
// type.
std::function<void(QDialog &)> press(const QString &buttonName)
{
    return [=](QDialog &dialog) { QTest::mouseClick(dialog.findChild<QPushButton *>(buttonName), Qt::LeftButton); };
}

// A card over a holder with no way to the backend: files stay local until a parent id arrives, and any
// upload fails.
class SectionTest : public ::testing::Test
{
protected:
    // Builds the services each card receives. The fakes read m_picked, m_chosenFolder and
    // m_linkRefusal when they are called, so a test may set these after the card exists.
    void SetUp() override
    {
        applyKorvanTheme(m_window, korvanLightTheme());
        m_window.resize(900, 700);
        // The preferences live in a temporary folder that belongs to this test, so a remembered
        // export folder cannot leak into the next one.
        m_preferences = std::make_shared<PreferencesStore>(m_config.filePath(u"preferences.json"_s));
        m_services = {
            .download = [](QString, Bucket) -> QCoro::Task<QByteArray> { co_return QByteArray(); },
            .rotate = [](AttachmentModel file, int) -> QCoro::Task<AttachmentModel> { co_return file; },
            .dialogs = {.pickFiles = [this](QWidget *) { return m_picked; },
                        .chooseFolder =
                            [this](QWidget *, const QString &title, const QString &) {
                                m_folderTitles << title;
                                return m_chosenFolder;
                            },
                        .saveFile = [](QWidget *, const QString &, const QString &) { return std::nullopt; },
                        .exists = [](const QString &path) { return QFile::exists(path); },
                        .remove = [](const QString &path, QString *) { return QFile::remove(path); }},
            .preferences = m_preferences,
            .companyId = [] { return std::optional<QString>(u"c1"_s); },
            .showPhoneUpload =
                [this](QWidget *, PhoneUploadRequest request, std::shared_ptr<AttachmentsBloc>) {
                    return testing::atOnce([&] {
                        // A refusal is thrown before the request is noted, so m_phoneRequests
                        // counts only the uploads that were really shown.
                        if (m_linkRefusal)
                            throw AppException(*m_linkRefusal);
                        m_phoneRequests.push_back(request);
                    });
                },
            .thumbnails = std::make_shared<ThumbnailCache>(),
        };
    }

    // Requests may still be on their way when a test body ends. They are waited for here, while
    // the fixture and its clients still exist, and one that does not end fails the test.
    void TearDown() override
    {
        for (const std::shared_ptr<supabase::Client> &client : m_clients)
            EXPECT_TRUE(testing::waitForRequestsToEnd(*client));
    }

    // Makes the bloc behind a card. Without a parent id it stands for a record not yet saved,
    // whose files stay drafts; with one, it belongs to a stored ticket and reaches for the
    // backend, where connections are refused. The client is kept in m_clients for TearDown to wait
    // on.
    std::shared_ptr<AttachmentsBloc> holder(std::optional<QString> parentId = std::nullopt)
    {
        auto client = std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s);
        m_clients.push_back(client);
        auto repository =
            std::make_shared<AttachmentsRepository>(client, [] { return std::optional<QString>(u"c1"_s); });
        return std::make_shared<AttachmentsBloc>(
            repository, [] { return std::optional<QString>(u"c1"_s); }, std::move(parentId),
            AttachmentParentType::ticket);
    }

    // Places a card of fixed size in the window and shows both, as visibility and layout are
    // checked later. A label left empty becomes "Nuovo Ticket", which is where the proposed names
    // in the tests below come from. The window is the parent and deletes the card.
    SharedAttachmentsSection *card(std::shared_ptr<AttachmentsBloc> bloc, AttachmentsSectionInputs inputs = {})
    {
        if (inputs.label.isEmpty())
            inputs.label = u"Nuovo Ticket"_s;
        auto *section = new SharedAttachmentsSection(std::move(inputs), std::move(bloc), m_services, &m_window);
        section->resize(860, 600);
        m_window.show();
        section->show();
        return section;
    }

    // Hands files straight to the bloc, passing by the file picker and the name dialogs. Callers
    // look at the tiles right after it without settling, so they count on the event being handled
    // before this returns.
    static void addLocal(AttachmentsBloc &bloc, std::vector<PickedFile> files)
    {
        AttachmentsEvent add = AddAttachmentsEvent{.files = std::move(files)};
        bloc.add(std::move(add));
    }

    QTemporaryDir m_config;
    QWidget m_window;
    std::shared_ptr<PreferencesStore> m_preferences;
    AttachmentServices m_services;
    std::vector<PickedFile> m_picked;
    // Empty means that the folder question is answered with no folder.
    std::optional<QString> m_chosenFolder;
    QStringList m_folderTitles;
    std::vector<PhoneUploadRequest> m_phoneRequests;
    std::optional<QString> m_linkRefusal;
    // The clients of the holders made, each refusing every connection.
    std::vector<std::shared_ptr<supabase::Client>> m_clients;
};

// ---- The name dialog ----------------------------------------------------------------------------

TEST_F(SectionTest, NameDialogProposesTheWholeNameSelectedAndAnswersWhatWasTyped)
{
    // Each row is one way out of the dialog. Confirming untouched text answers the proposal,
    // confirming typed text answers that text, and skipping answers nothing even when something
    // was typed.
    const struct
    {
        bool confirm;
        std::optional<QString> typed;
        std::optional<QString> expected;
    } cases[] = {
        {true, std::nullopt, u"Nuovo Ticket"_s},
        {true, u"Scontrino"_s, u"Scontrino"_s},
        {false, u"Scontrino"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        QuickRenameDialog dialog({.initialName = u"Nuovo Ticket"_s,
                                  .title = u"Nome Allegato"_s,
                                  .suffix = u".jpg"_s,
                                  .confirmLabel = u"Importa (Invio)"_s},
                                 new QLabel(u"anteprima"_s), &m_window);
        dialog.show();
        // The selection may need a turn of the event loop after show(). With the whole name
        // selected, the first key typed replaces it.
        settle([&] { return dialog.nameField()->hasSelectedText(); });
        EXPECT_EQ(dialog.nameField()->selectedText(), u"Nuovo Ticket"_s);
        EXPECT_EQ(dialog.findChild<QLabel *>(u"renameSuffix"_s)->text(), u".jpg"_s);
        EXPECT_EQ(dialog.confirmButton()->text(), u"Importa (Invio)"_s);
        EXPECT_EQ(dialog.skipButton()->text(), u"Salta"_s);
        if (c.typed)
            dialog.nameField()->setText(*c.typed);
        QTest::mouseClick(c.confirm ? dialog.confirmButton() : dialog.skipButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.answer(), c.expected);
        EXPECT_FALSE(dialog.isVisible());
    }
}

// An import must get an answer for each file, so Escape is ignored there, while an export may be
// called off. The dismissible flag decides between the two.
TEST_F(SectionTest, EscapeLeavesTheImportNameDialogOpenButClosesTheExportOne)
{
    for (const bool dismissible : {false, true}) {
        QuickRenameDialog dialog(
            {.initialName = u"a"_s, .title = u"t"_s, .confirmLabel = u"ok"_s, .dismissible = dismissible}, new QLabel,
            &m_window);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.isVisible(), !dismissible);
        // No answer in both rounds: in the first the dialog is still waiting, in the second
        // closing it with Escape counts as giving none.
        EXPECT_EQ(dialog.answer(), std::nullopt);
    }
}

// ---- Import -------------------------------------------------------------------------------------

TEST(ImportNames, TypedNamesKeepTheFileExtensionAndBlankOnesTheFileName)
{
    // The rows fix how a typed name meets the file's extension. The extension is added in lower
    // case, so "contratto" for scan.PDF gives contratto.pdf. It is not doubled when already typed,
    // but that comparison minds case: "contratto.PDF" becomes contratto.PDF.pdf. Blank and skipped
    // names leave the picked name alone, and a file without an extension gets none.
    const struct
    {
        QString picked;
        std::optional<QString> answer;
        QString expected;
    } cases[] = {
        {u"IMG_1.jpg"_s, u"Nuovo Ticket"_s, u"Nuovo Ticket.jpg"_s},
        {u"scan.pdf"_s, u"  contratto.pdf  "_s, u"contratto.pdf"_s},
        {u"scan.pdf"_s, u"contratto.PDF"_s, u"contratto.PDF.pdf"_s},
        {u"scan.PDF"_s, u"contratto"_s, u"contratto.pdf"_s},
        {u"scan.pdf"_s, u"   "_s, u"scan.pdf"_s},
        {u"scan.pdf"_s, std::nullopt, u"scan.pdf"_s},
        {u"senza_estensione"_s, u"nome"_s, u"nome"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(importedName(c.picked, c.answer), c.expected) << c.picked.toStdString();
    // A number is added only when several files come together: file 1 of 1 keeps the plain label,
    // file 2 of 3 gets "_2". Without a label the file's own name is proposed, cut at its last dot,
    // so foto.del.mare.jpg gives "foto.del.mare".
    EXPECT_EQ(proposedImportName(u"Nuovo Ticket"_s, 1, 1, u"a.jpg"_s), u"Nuovo Ticket"_s);
    EXPECT_EQ(proposedImportName(u"Nuovo Ticket"_s, 2, 3, u"a.jpg"_s), u"Nuovo Ticket_2"_s);
    EXPECT_EQ(proposedImportName(QString(), 1, 1, u"foto.del.mare.jpg"_s), u"foto.del.mare"_s);
}

TEST_F(SectionTest, ImportNamesEachFileAndKeepsThemAsDraftsOfANewRecordWithoutOfferingToDeleteOriginals)
{
    QTemporaryDir disk;
    const QString original = disk.filePath(u"IMG_1.png"_s);
    QFile(original).open(QIODevice::WriteOnly);
    // Only the first file has a path on disk, making it the one original whose deletion could be
    // offered. The second is not a real PDF, and is taken in all the same.
    m_picked = {picked(u"IMG_1.png"_s, encodedImage({40, 30}, Qt::red), original), picked(u"scan.pdf"_s, "non un pdf"),
                picked(u"nota.png"_s, encodedImage({30, 40}, Qt::blue))};
    const std::shared_ptr<AttachmentsBloc> bloc = holder();
    SharedAttachmentsSection *section = card(bloc);

    QStringList titles, proposals;
    // One answer for each file, used in order: a typed name, a skip, and a blank name.
    ModalScript script({answerName(u"Scontrino"_s, &titles, &proposals), answerName(std::nullopt, &titles, &proposals),
                        answerName(u"   "_s, &titles, &proposals)});
    QTest::mouseClick(section->addFilesButton(), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return bloc->state().localFiles.size() == 3; }));
    EXPECT_EQ(titles, (QStringList{u"Nome Allegato (1/3)"_s, u"Nome Allegato (2/3)"_s, u"Nome Allegato (3/3)"_s}));
    EXPECT_EQ(proposals, (QStringList{u"Nuovo Ticket_1"_s, u"Nuovo Ticket_2"_s, u"Nuovo Ticket_3"_s}));
    QStringList names;
    for (const AttachmentModel &file : bloc->state().localFiles)
        names << file.fileName();
    // The typed name gains the picked file's .png, while the skipped and the blank one keep the
    // names they were picked with.
    EXPECT_EQ(names, (QStringList{u"Scontrino.png"_s, u"scan.pdf"_s, u"nota.png"_s}));

    // Nothing was uploaded: the originals are the only copies and no deletion is offered.
    testing::letAnswersArrive();
    // Three name questions and no fourth: a question about deleting the originals would have been
    // counted as another dialog.
    EXPECT_EQ(script.dialogsSeen(), 3);
    EXPECT_TRUE(QFile::exists(original));
    EXPECT_EQ(section->grid()->tiles().size(), 3u);
    EXPECT_TRUE(section->grid()->tiles()[0]->attachment().isLocal());
}

TEST_F(SectionTest, AFailedUploadOffersNoDeletionOfTheOriginals)
{
    QTemporaryDir disk;
    const QString original = disk.filePath(u"IMG_1.png"_s);
    QFile(original).open(QIODevice::WriteOnly);
    m_picked = {picked(u"IMG_1.png"_s, encodedImage({40, 30}, Qt::red), original)};
    // With a parent id the import goes on to an upload, which the refused connection makes fail.
    const std::shared_ptr<AttachmentsBloc> bloc = holder(u"t1"_s);
    SharedAttachmentsSection *section = card(bloc, {.parentId = u"t1"_s, .label = u"Mario Rossi"_s});
    // The second answer is bait: it would agree to delete the originals if that were asked. It
    // must still be unused at the end, which remaining() == 1 shows.
    ModalScript script({answerName(u"Documento"_s), press(u"confirmAccept"_s)});
    QTest::mouseClick(section->addFilesButton(), Qt::LeftButton);
    // Waits for both the failure and the name dialog's answer, so that the later check is not made
    // before the upload was tried. Answers still arriving after that are let in before looking for
    // the question.
    ASSERT_TRUE(settle([&] { return bloc->state().status == AttachmentsStatus::failure && script.remaining() == 1; }));
    testing::letAnswersArrive();
    EXPECT_EQ(script.remaining(), 1u) << "the deletion question was asked after a failed upload";
    EXPECT_TRUE(QFile::exists(original));
}

// ---- The card -----------------------------------------------------------------------------------

TEST_F(SectionTest, TheLoadingBoxAndAWaitingThumbnailTurnASpinner)
{
    // Holds the picture downloads back one by one, so the tile can be seen while it waits. The
    // service is replaced before the card is made, because the card is given its services when
    // built.
    testing::PendingAnswers<QByteArray> thumbnails;
    m_services.download = [&thumbnails](QString, Bucket) { return thumbnails.next(); };
    // A stored record starts by loading its files, so the box is already showing when the card
    // appears.
    const std::shared_ptr<AttachmentsBloc> bloc = holder(u"t1"_s);
    SharedAttachmentsSection *section = card(bloc);
    auto *box = section->findChild<QWidget *>(u"loadingBox"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    auto *boxSpinner = box->findChild<ProgressSpinner *>();
    ASSERT_NE(boxSpinner, nullptr);
    EXPECT_TRUE(boxSpinner->isSpinning());
    const QList<QLabel *> lines = box->findChildren<QLabel *>();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->text(), u"Caricamento allegati in corso..."_s);
    EXPECT_EQ(lines[1]->text(), u"Sincronizzazione documenti in archivio"_s);
    EXPECT_LT(lines[1]->fontMetrics().height(), lines[0]->fontMetrics().height()) << "the second line is smaller";

    const AttachmentModel stored{.id = u"a1"_s,
                                 .name = u"scontrino"_s,
                                 .extension = u"pdf"_s,
                                 .storagePath = u"c1/ticket/t1/a1.pdf"_s,
                                 .thumbnailPath = u"c1/ticket/t1/a1_thumb.jpg"_s};
    // Stands in for the list arriving from the backend, which would not come over the refused
    // connection. It ends the loading state, so the box gives way to the grid.
    bloc->add(RemoteAttachmentsUpdatedEvent{.files = {stored}});
    ASSERT_EQ(section->grid()->tiles().size(), 1u);
    AttachmentTile *tile = section->grid()->tiles()[0];
    ASSERT_TRUE(settle([&thumbnails] { return thumbnails.asked() > 0; }));
    EXPECT_FALSE(box->isVisible());
    ASSERT_NE(tile->spinner(), nullptr);
    EXPECT_TRUE(tile->spinner()->isVisible()) << "the tile turns a spinner while its picture loads";
    // Every place the picture is looked for answers with nothing, until the tile settles on its icon.
    for (int answer = 0; answer < 4 && tile->isLoading(); ++answer) {
        // Answer n can be given only once more than n downloads were asked for, so each round
        // waits for the next request or for the tile to give up. The limit of four rounds keeps a
        // tile that goes on asking from looping here; the check after the loop then fails.
        if (!settle([&] { return thumbnails.asked() > answer || !tile->isLoading(); }))
            break;
        if (thumbnails.asked() > answer)
            thumbnails.resolve(answer, QByteArray());
        testing::letAnswersArrive();
    }
    ASSERT_FALSE(tile->isLoading());
    EXPECT_FALSE(tile->spinner()->isVisible());
}

TEST_F(SectionTest, ShowsTheEmptyBoxThenTheGridAndOnlyTheControlsTheSelectionAllows)
{
    const std::shared_ptr<AttachmentsBloc> bloc = holder();
    SharedAttachmentsSection *section = card(bloc);
    EXPECT_EQ(section->bodyText(), u"Nessun file allegato. Usa il pulsante per aggiungere documenti o foto."_s);
    EXPECT_EQ(section->exportFolderText(), u"Nessuna cartella selezionata. Clicca per impostare."_s);
    EXPECT_EQ(testing::iconOf(section->findChild<QLabel *>(u"emptyBoxIcon"_s)), KorvanIcon::upload);
    // These controls act on files, so with none in the list they are hidden, not merely disabled.
    for (QWidget *control :
         std::initializer_list<QWidget *>{section->selectAllButton(), section->deleteButton(), section->copyButton(),
                                          section->downloadButton(), section->exportButton()})
        EXPECT_FALSE(control->isVisible()) << control->objectName().toStdString();

    addLocal(*bloc, {picked(u"a.png"_s, encodedImage({40, 30}, Qt::red)),
                     picked(u"b.png"_s, encodedImage({40, 30}, Qt::green))});
    ASSERT_EQ(section->grid()->tiles().size(), 2u);
    EXPECT_TRUE(section->selectAllButton()->isVisible());
    EXPECT_EQ(section->selectAllButton()->text(), u"Seleziona Tutto"_s);
    EXPECT_FALSE(section->deleteButton()->isVisible());

    AttachmentTile *first = section->grid()->tiles()[0];
    // The click lands on the selection mark in the tile. A click at the tile's centre opens the
    // viewer instead, so the position decides what happens.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->markRect().center());
    EXPECT_EQ(bloc->state().selectedFiles.size(), 1u);
    EXPECT_TRUE(section->deleteButton()->isVisible());
    EXPECT_EQ(section->downloadButton()->text(), u"Scarica (1)"_s);
    EXPECT_EQ(section->exportButton()->text(), u"Esporta (1)"_s);
    // A new record has no customer to copy into.
    EXPECT_FALSE(section->copyButton()->isVisible());

    // The same button works both ways: with one of two files chosen it selects the rest, and once
    // both are chosen its text changes and the next click clears them.
    QTest::mouseClick(section->selectAllButton(), Qt::LeftButton);
    EXPECT_EQ(bloc->state().selectedFiles.size(), 2u);
    EXPECT_EQ(section->selectAllButton()->text(), u"Deseleziona Tutto"_s);
    QTest::mouseClick(section->selectAllButton(), Qt::LeftButton);
    EXPECT_TRUE(bloc->state().selectedFiles.empty());

    // Drafts show their badge and a picture made from their own bytes.
    ASSERT_TRUE(settle([&] { return !first->isLoading() && !section->grid()->tiles()[1]->isLoading(); }));
    EXPECT_TRUE(first->hasPicture());
    EXPECT_TRUE(first->attachment().isLocal());
}

// In the column a phone-wide window leaves a form's card, the buttons wrap: with files chosen, every control is
// within the card, whose least width is no wider than the column.
TEST_F(SectionTest, ItsControlsWrapWithinAPhoneWideColumn)
{
    constexpr int kColumn = 300;
    const std::shared_ptr<AttachmentsBloc> bloc = holder();
    SharedAttachmentsSection *section = card(bloc);
    addLocal(*bloc, {picked(u"a.png"_s, encodedImage({40, 30}, Qt::red)),
                     picked(u"b.png"_s, encodedImage({40, 30}, Qt::green))});
    // Choosing the files brings out the delete, download and export buttons, the state with the
    // most controls to fit in.
    QTest::mouseClick(section->selectAllButton(), Qt::LeftButton);
    ASSERT_EQ(section->selectAllButton()->text(), u"Deseleziona Tutto"_s);
    // If the least width were above 300, a layout could not narrow the card to the column, however
    // well its rows wrap.
    EXPECT_LE(section->minimumSizeHint().width(), kColumn);
    // The height is asked for at the new width, since wrapped rows make the card taller. The
    // events are then processed so that the children are laid out before they are measured.
    section->resize(kColumn, section->heightForWidth(kColumn));
    QCoreApplication::processEvents();
    for (QWidget *control : std::initializer_list<QWidget *>{section->selectAllButton(), section->deleteButton(),
                                                             section->downloadButton(), section->exportButton()}) {
        EXPECT_TRUE(control->isVisibleTo(section)) << control->objectName().toStdString();
        // The button's right edge is translated into the card's coordinates: one starting at x 200
        // and 90 wide ends at 290 and fits into 300.
        EXPECT_LE(control->mapTo(section, QPoint(control->width(), 0)).x(), kColumn)
            << control->objectName().toStdString();
    }
    // The reminder of the missing folder wraps onto more lines, each shown whole.
    const auto *folder = section->findChild<QLabel *>(u"exportFolderPath"_s);
    // A label lower than the height its text needs at its present width would cut off the last
    // lines.
    EXPECT_GE(folder->height(), folder->heightForWidth(folder->width()));
    const QWidget *tile = section->findChild<QWidget *>(u"exportFolderTile"_s);
    // The bottom of the text must also lie within the tile around it, measured in the same card
    // coordinates.
    EXPECT_LE(folder->mapTo(section, QPoint(0, folder->height())).y(),
              tile->mapTo(section, QPoint(0, tile->height())).y());
}

TEST_F(SectionTest, TheGridFitsTilesOfAtMost150PixelsFourWideForFiveHigh)
{
    const std::shared_ptr<AttachmentsBloc> bloc = holder();
    SharedAttachmentsSection *section = card(bloc);
    std::vector<PickedFile> files;
    // Seven files, so that a narrow grid has to break them into several rows.
    for (int i = 0; i < 7; ++i)
        files.push_back(picked(u"f%1.png"_s.arg(i), encodedImage({8, 8}, Qt::gray)));
    addLocal(*bloc, files);
    AttachmentGrid *grid = section->grid();
    for (const int width : {320, 486, 900}) {
        // Giving the grid the height it asks for at each width lays the tiles out again, so the
        // geometry read next belongs to that width.
        grid->resize(width, grid->heightForWidth(width));
        const QRect tile = grid->tiles()[0]->geometry();
        EXPECT_LE(tile.width(), AttachmentGrid::kMaxTileWidth) << width;
        // Four wide to five high is 0.8: a tile 150 pixels wide is about 187 high. Whole pixels
        // make the ratio slightly uneven, hence the tolerance of 0.02.
        EXPECT_NEAR(double(tile.width()) / tile.height(), 0.8, 0.02) << width;
        // The last tile must end inside the height the grid asked for, or the bottom row would be
        // cut off.
        EXPECT_GE(grid->height(), grid->tiles().back()->geometry().bottom()) << width;
    }
}

TEST_F(SectionTest, PhoneButtonAsksToSaveANewRecordAndOtherwiseShowsTheRecordsUpload)
{
    const std::shared_ptr<AttachmentsBloc> unsaved = holder();
    SharedAttachmentsSection *fresh = card(unsaved);
    // This card has neither a parent id nor a quick save, so there is nothing to attach an upload
    // link to and the user is asked to save first.
    QTest::mouseClick(fresh->phoneButton(), Qt::LeftButton);
    EXPECT_EQ(snackText(fresh), u"Salva la scheda prima di generare il QR Code per gli allegati."_s);
    EXPECT_TRUE(m_phoneRequests.empty());

    // A quick save that gives nothing leaves the record without an id.
    bool asked = false;
    // Here a quick save exists and is really called, but it gives no id. The outcome must be the
    // same as without one, and not a request with an empty parent.
    SharedAttachmentsSection *refused = card(holder(), {.onQuickSave = [&]() {
                                                 return testing::atOnce([&]() -> std::optional<QString> {
                                                     asked = true;
                                                     return std::nullopt;
                                                 });
                                             }});
    QTest::mouseClick(refused->phoneButton(), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return asked; }));
    EXPECT_EQ(snackText(refused), u"Salva la scheda prima di generare il QR Code per gli allegati."_s);

    const std::shared_ptr<AttachmentsBloc> saved = holder();
    SharedAttachmentsSection *quick =
        card(saved, {.label = u"Mario Rossi"_s, .onQuickSave = []() -> QCoro::Task<std::optional<QString>> {
                         co_return std::optional<QString>(u"t9"_s);
                     }});
    QTest::mouseClick(quick->phoneButton(), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !m_phoneRequests.empty(); }));
    // The id from the quick save goes into the request that follows from the same click, together
    // with the company and the record's kind.
    EXPECT_EQ(m_phoneRequests[0].parentId, u"t9"_s);
    EXPECT_EQ(m_phoneRequests[0].companyId, u"c1"_s);
    EXPECT_EQ(m_phoneRequests[0].parentType, AttachmentParentType::ticket);
    EXPECT_EQ(m_phoneRequests[0].title, u"Carica File: Mario Rossi"_s);
    // The bloc learns the new id as well, so the record counts as saved from here on.
    EXPECT_EQ(saved->state().parentId, u"t9"_s);

    // A link the backend refuses is told in red with its reason.
    m_linkRefusal = u"Impossibile creare il link di caricamento: non autorizzato"_s;
    // The same card is clicked again with the refusal set. The fake throws before noting the
    // request, so the count below stays at one.
    QTest::mouseClick(quick->phoneButton(), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return snackText(quick).contains(u"non autorizzato"_s); }));
    EXPECT_EQ(m_phoneRequests.size(), 1u);
}

TEST_F(SectionTest, DownloadWritesSameNamedFilesSideBySideAndCountsWhatWasWritten)
{
    QTemporaryDir folder;
    {
        // Leaves an older file under a name the download will use. The inner block closes it, so
        // its content is on disk before the download starts.
        QFile old(folder.filePath(u"Fattura.pdf"_s));
        old.open(QIODevice::WriteOnly);
        old.write("vecchia");
    }
    m_chosenFolder = folder.path();
    const std::shared_ptr<AttachmentsBloc> bloc = holder();
    SharedAttachmentsSection *section = card(bloc);
    // Four files with one difficulty each: a name with its extension in capitals, the same name
    // again, a name that climbs out of the folder, and a file with no content.
    addLocal(*bloc, {picked(u"Fattura.PDF"_s, "prima"), picked(u"Fattura.pdf"_s, "seconda"),
                     picked(u"../../evadi.png"_s, "terza"), picked(u"vuoto.png"_s, QByteArray())});
    bloc->add(SelectAllAttachmentsEvent{});
    QTest::mouseClick(section->downloadButton(), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return snackText(section).contains(u"salvati"_s); }));
    // The folder question already says three, not four: the empty file is left out before the
    // folder is chosen.
    EXPECT_EQ(m_folderTitles.value(0), u"Seleziona cartella dove salvare i file (3)"_s);
    EXPECT_EQ(snackText(section), u"3 file salvati in: "_s + folder.path());
    const auto read = [&](const QString &name) {
        QFile file(folder.filePath(name));
        // A missing file reads as empty, so a wrong name shows up as a failed comparison with the
        // expected text.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The file that was there is replaced; the second of the same name arrives beside it.
    EXPECT_EQ(read(u"Fattura.pdf"_s), "prima");
    EXPECT_EQ(read(u"Fattura (2).pdf"_s), "seconda");
    // The leading "../../" is dropped and the file lands inside the chosen folder, where the count
    // below also looks for it.
    EXPECT_EQ(read(u"evadi.png"_s), "terza");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(SectionTest, ExportWithoutAFolderSaysSoAndOpensNothing)
{
    const std::shared_ptr<AttachmentsBloc> bloc = holder();
    SharedAttachmentsSection *section = card(bloc);
    addLocal(*bloc, {picked(u"a.png"_s, encodedImage({40, 30}, Qt::red))});
    bloc->add(SelectAllAttachmentsEvent{});
    // Goes through the entries of the export menu. Each must stop at the missing folder before any
    // progress dialog is put up.
    for (QAction *entry : section->exportMenu()->actions()) {
        entry->trigger();
        EXPECT_EQ(snackText(section), u"Imposta prima la cartella Citrix!"_s);
        EXPECT_EQ(section->findChild<BusyDialog *>(), nullptr);
    }
    // The choice of files survives the refusal, so the user can set the folder and go on without
    // selecting again.
    EXPECT_EQ(bloc->state().selectedFiles.size(), 1u);
}

TEST_F(SectionTest, ChosenExportFolderIsRememberedAndUsedByBothExports)
{
    QTemporaryDir folder;
    m_chosenFolder = folder.path();
    const std::shared_ptr<AttachmentsBloc> bloc = holder();
    SharedAttachmentsSection *section = card(bloc);
    QTest::mouseClick(section->exportFolderTile(), Qt::LeftButton);
    EXPECT_EQ(m_folderTitles.value(0), u"Seleziona la cartella di esportazione"_s);
    EXPECT_EQ(section->exportFolderText(), folder.path());
    // The folder is written to the preferences as well as shown. The export test further down puts
    // it there directly under the same key.
    EXPECT_EQ(m_preferences->getString(u"citrix_export_path"_s), folder.path());
    EXPECT_EQ(snackText(section), u"Cartella Export impostata: "_s + folder.path());

    addLocal(*bloc, {picked(u"a.png"_s, encodedImage({400, 300}, Qt::red)),
                     picked(u"b.png"_s, encodedImage({300, 400}, Qt::blue))});
    bloc->add(SelectAllAttachmentsEvent{});
    QStringList proposals;
    {
        // The typed name tries to leave the folder. What counts is that Unione.pdf turns up inside
        // it, with the ".." part gone and the extension added.
        ModalScript script({answerName(u"../Unione"_s, nullptr, &proposals)});
        section->exportMenu()->actions()[0]->trigger();
        // Awaited while the script is still in scope, because the name dialog is opened by the
        // export itself.
        ASSERT_TRUE(settle([&] { return snackText(section) == u"PDF Multi-pagina creato e salvato con successo!"_s; }));
    }
    EXPECT_EQ(proposals, QStringList{u"Nuovo Ticket_Unito"_s});
    EXPECT_TRUE(QFile::exists(folder.filePath(u"Unione.pdf"_s)));

    // Split: the first page skipped, the second written.
    {
        ModalScript script(
            {answerName(std::nullopt, nullptr, &proposals), answerName(u"Seconda"_s, nullptr, &proposals)});
        // The second entry writes one PDF for each file and asks for a name each time. Skipping
        // the first file leaves it out without stopping the export.
        section->exportMenu()->actions()[1]->trigger();
        ASSERT_TRUE(settle([&] { return snackText(section) == u"Esportazione completata con successo!"_s; }));
    }
    // The first proposal in the list came from the merge, so it is left out here. When splitting,
    // the files' own names are proposed, not the record's label.
    EXPECT_EQ(proposals.mid(1), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_TRUE(QFile::exists(folder.filePath(u"Seconda.pdf"_s)));
    // Two files in total: the merged one and the single page that was given a name.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);

    // Every page passed over still ends the export the same way, and writes nothing.
    {
        // The message will read the same as the one from the export before, so the text alone
        // cannot tell that the new export has ended. A different bar is the sign, and QPointer
        // copes with the old one being deleted meanwhile.
        const QPointer<SnackBar> earlier = SnackBar::current(section);
        ModalScript script({answerName(std::nullopt), answerName(std::nullopt)});
        section->exportMenu()->actions()[1]->trigger();
        ASSERT_TRUE(settle([&] {
            return SnackBar::current(section) != earlier.data() &&
                   snackText(section) == u"Esportazione completata con successo!"_s;
        }));
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(SectionTest, ATappedTileOpensTheViewerWhoseChangesReachTheHolder)
{
    const std::shared_ptr<AttachmentsBloc> bloc = holder();
    SharedAttachmentsSection *section = card(bloc);
    addLocal(*bloc, {picked(u"a.png"_s, encodedImage({40, 30}, Qt::red)),
                     picked(u"b.png"_s, encodedImage({40, 30}, Qt::blue))});
    AttachmentViewerScreen *viewer = nullptr;
    // The card announces the viewer it opens through this signal, which is how the test gets hold
    // of it. The click below must have sent it by the time it returns, as the pointer is checked
    // straight away.
    QObject::connect(section, &SharedAttachmentsSection::viewerOpened, section,
                     [&](QWidget *opened) { viewer = qobject_cast<AttachmentViewerScreen *>(opened); });
    AttachmentTile *second = section->grid()->tiles()[1];
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->currentIndex(), 1);
    EXPECT_TRUE(bloc->state().selectedFiles.empty()) << "a tap opens, it does not select";

    ModalScript script({answerName(u"Retro"_s)});
    viewer->showRenameDialog();
    // The new name reaches the entry that was tapped, index 1, in the bloc's own list and not just
    // in the viewer's copy.
    ASSERT_TRUE(settle([&] { return bloc->state().localFiles[1].name == u"Retro"_s; }));
    ModalScript confirm({press(u"confirmAccept"_s)});
    viewer->confirmDelete();
    // Deleting goes the same way: the bloc drops the file, and the grid, which follows its state,
    // is left with one tile.
    ASSERT_TRUE(settle([&] { return bloc->state().localFiles.size() == 1; }));
    EXPECT_EQ(section->grid()->tiles().size(), 1u);
}

// A stored photo with its preview, turned twice in the viewer: its tile shows the last turn, neither the preview of
// the photo unturned nor the first turn.
TEST_F(SectionTest, ATileShowsThePhotoAsTheViewerLastTurnedIt)
{
    const QString photoPath = u"c1/ticket/t1/1_retro.png"_s;
    // Gives the unturned photo for any path, the preview included, so a tile that fetched again
    // instead of using the turned content would show it the wrong way round.
    m_services.download = [](QString, Bucket) -> QCoro::Task<QByteArray> { co_return testing::redAndBluePhoto(); };
    int stored = 0;
    // As the repository turns it: the same row at a path of its own, with the turned content.
    m_services.rotate = [&stored](AttachmentModel file, int turns) {
        return testing::atOnce([&stored, file, turns]() mutable {
            // Turns the bytes from the last rotation if there are any, so the second turn builds
            // on the first and makes a half turn in all.
            file.localBytes =
                ImageUtils::rotateBytes(file.localBytes.value_or(testing::redAndBluePhoto()), u"png"_s, turns);
            // Each rotation gets a path of its own: the first makes stored 1 and the path
            // 2_retro.png, the second makes it 2 and the path 3_retro.png.
            file.storagePath = u"c1/ticket/t1/%1_retro.png"_s.arg(++stored + 1);
            file.fileSize = file.localBytes->size();
            return file;
        });
    };
    const std::shared_ptr<AttachmentsBloc> bloc = holder(u"t1"_s);
    SharedAttachmentsSection *section = card(bloc, {.parentId = u"t1"_s});
    bloc->add(RemoteAttachmentsUpdatedEvent{{AttachmentModel{.id = u"a1"_s,
                                                             .ticketId = u"t1"_s,
                                                             .name = u"retro"_s,
                                                             .extension = u"png"_s,
                                                             .storagePath = photoPath,
                                                             .thumbnailPath = photoPath + u".preview.jpg"_s,
                                                             .fileSize = 10,
                                                             .companyId = u"c1"_s}}});
    AttachmentTile *tile = section->grid()->tiles().at(0);
    ASSERT_TRUE(settle([&] { return tile->hasPicture(); }));
    // Settles the starting point: the tile shows the photo upright before anything is turned, so
    // the check at the end cannot pass by accident.
    EXPECT_FALSE(testing::showsHalfTurned(*tile));

    AttachmentViewerScreen *viewer = nullptr;
    QObject::connect(section, &SharedAttachmentsSection::viewerOpened, section,
                     [&](QWidget *opened) { viewer = qobject_cast<AttachmentViewerScreen *>(opened); });
    section->openFile(0);
    ASSERT_NE(viewer, nullptr);
    for (int turn = 1; turn <= 2; ++turn) {
        viewer->rotate();
        viewer->saveRotation();
        // Waits until the turn is stored and the viewer's count is back at zero. Otherwise the
        // next turn would be added to one still unsaved, and two quarter turns would go out as a
        // single rotation.
        ASSERT_TRUE(settle([&] { return stored == turn && viewer->quarterTurns() == 0; }));
    }
    viewer->close();
    // The same tile object is looked at after two changes of its file, so it has to take in a new
    // path and load anew rather than be made again.
    ASSERT_TRUE(settle([&] { return !tile->isLoading() && tile->hasPicture(); }));
    EXPECT_EQ(tile->attachment().storagePath, u"c1/ticket/t1/3_retro.png"_s);
    EXPECT_TRUE(testing::showsHalfTurned(*tile));
}

TEST_F(SectionTest, AFileThatIsNeitherAPhotoNorAPdfStopsTheExportWithItsReasonAndLosesNothing)
{
    QTemporaryDir folder;
    // Set directly in the preferences before the card is built, leaving out the folder dialog that
    // another test covers.
    m_preferences->setString(u"citrix_export_path"_s, folder.path());
    const std::shared_ptr<AttachmentsBloc> bloc = holder();
    SharedAttachmentsSection *section = card(bloc);
    // A good photo comes first, followed by two files that cannot become pages. The order matters:
    // the reason must name "nota", the first unfit file, and the photo ahead of it must not leave
    // a half-done export behind.
    addLocal(*bloc, {picked(u"foto.png"_s, encodedImage({40, 30}, Qt::red)), picked(u"nota.docx"_s, "non una foto"),
                     picked(u"finto.PDF"_s, "non un pdf")});
    bloc->add(SelectAllAttachmentsEvent{});
    // Menu entry 0 merges and entry 1 splits. Each has its own wording in front of the reason,
    // which also tells the second message from the first.
    const struct
    {
        int entry;
        QString prefix;
    } cases[] = {{0, u"Errore durante l'unione: "_s}, {1, u"Errore: "_s}};
    for (const auto &c : cases) {
        section->exportMenu()->actions()[c.entry]->trigger();
        ASSERT_TRUE(settle([&] { return snackText(section).startsWith(c.prefix); }))
            << snackText(section).toStdString();
        EXPECT_TRUE(snackText(section).contains(u"nota"_s)) << snackText(section).toStdString();
        // Holds for the split as well, where the photo could have been written by itself before
        // the failure. Together with the kept selection, it means that a failed export can simply
        // be started again.
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(bloc->state().selectedFiles.size(), 3u);
        // The progress dialog must be gone after a failure too, or it would block the window.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// ---- Thumbnails ---------------------------------------------------------------------------------

TEST(ThumbnailCacheTest, KeysFollowWhatIdentifiesTheContentAndMemoryStaysInItsBudget)
{
    // The key is taken from the most telling thing the file has, and the test adds these one at a
    // time. Name and size serve a draft, giving "scan_42"; then the id, then the storage path,
    // then the thumbnail path with "thumb_" in front take over.
    AttachmentModel file{.name = u"scan"_s, .extension = u"jpg"_s, .fileSize = 42};
    EXPECT_EQ(ThumbnailCache::keyOf(file), u"scan_42"_s);
    file.id = u"a1"_s;
    EXPECT_EQ(ThumbnailCache::keyOf(file), u"a1"_s);
    // A turned copy keeps the row's id and lies at a path of its own.
    file.storagePath = u"c1/ticket/t1/1_scan.jpg"_s;
    EXPECT_EQ(ThumbnailCache::keyOf(file), u"c1/ticket/t1/1_scan.jpg"_s);
    file.thumbnailPath = u"c1/thumb.jpg"_s;
    EXPECT_EQ(ThumbnailCache::keyOf(file), u"thumb_c1/thumb.jpg"_s);

    // Fifty entries of 1,000 bytes come to 50,000 against a budget of 10,000, so at most ten can
    // stay. The newest one is kept and the oldest has made room.
    ThumbnailCache cache(10'000);
    for (int i = 0; i < 50; ++i)
        cache.insert(u"k%1"_s.arg(i), QByteArray(1'000, 'x'));
    EXPECT_LE(cache.bytesHeld(), 10'000);
    EXPECT_TRUE(cache.find(u"k49"_s));
    EXPECT_FALSE(cache.find(u"k0"_s));
}

TEST(ThumbnailLoading, FallsBackFromAFailingThumbnailToTheFileAndMakesEachKeyOnce)
{
    QStringList asked;
    AttachmentServices services{
        .download =
            [&](QString path, Bucket) {
                return testing::atOnce([&]() -> QByteArray {
                    // Noted before the failure is thrown, so the list also shows the attempts that
                    // led nowhere. Paths starting with "rotto" fail, and those ending in .pdf give
                    // a header with no pages behind it.
                    asked << path;
                    if (path.startsWith(u"rotto"_s))
                        throw AppException(u"Oggetto non trovato"_s);
                    return path.endsWith(u".pdf"_s) ? QByteArray("%PDF-1.4 senza pagine")
                                                    : encodedImage({2000, 1000}, Qt::red, "JPEG");
                });
            },
        .thumbnails = std::make_shared<ThumbnailCache>(),
    };
    // Runs the coroutine to its end and gives back its result, so each call below can be judged on
    // the spot.
    const auto load = [&](const AttachmentModel &file) { return testing::runTask(loadThumbnail(file, services)); };
    const AttachmentModel photo{.id = u"a1"_s,
                                .name = u"foto"_s,
                                .extension = u"jpg"_s,
                                .storagePath = u"c1/ticket/t1/1_foto.jpg"_s,
                                .thumbnailPath = u"rotto/thumb.jpg"_s};
    const std::optional<QByteArray> made = load(photo);
    ASSERT_TRUE(made);
    // The downloaded photo is 2000 pixels wide, so what comes back has been scaled down and is not
    // the file itself.
    EXPECT_LE(QImage::fromData(*made).width(), kThumbnailWidth);
    EXPECT_EQ(asked, (QStringList{u"rotto/thumb.jpg"_s, u"c1/ticket/t1/1_foto.jpg"_s}));
    // The second call is answered from the cache in services, so the result is the same and the
    // list of downloads does not grow.
    EXPECT_EQ(load(photo), made);
    EXPECT_EQ(asked.size(), 2) << "a second tile of the same file downloads nothing";

    const AttachmentModel emptyPdf{
        .id = u"a2"_s, .name = u"vuoto"_s, .extension = u"PDF"_s, .storagePath = u"c1/ticket/t1/2_vuoto.pdf"_s};
    // A document without pages gives no picture, and that is an answer rather than an error: the
    // caller receives nothing and no exception.
    EXPECT_EQ(load(emptyPdf), std::nullopt);
    const AttachmentModel gone{
        .id = u"a3"_s, .name = u"perso"_s, .extension = u"jpg"_s, .storagePath = u"rotto/perso.jpg"_s};
    // With no thumbnail to try and the file itself failing, the exception stays inside the loader
    // and the caller gets the same empty answer.
    EXPECT_EQ(load(gone), std::nullopt);
}

// A tile of the window showing the file, once its picture is in.
AttachmentTile *loadedTile(QWidget &window, AttachmentServices services, const AttachmentModel &file)
{
    auto *tile = new AttachmentTile(std::move(services), &window);
    // 150 by 187 is the widest tile the grid makes, in its proportion of four to five.
    tile->setGeometry(0, 0, 150, 187);
    tile->setAttachment(file, false);
    window.show();
    // Loading also ends when no picture could be made, so callers still check hasPicture().
    EXPECT_TRUE(settle([&] { return !tile->isLoading(); }));
    return tile;
}

TEST(AttachmentTileTest, ATileShowsTheStoredPreviewAndFetchesNothingElse)
{
    QStringList asked;
    AttachmentServices services{
        .download =
            [&](QString path, Bucket) {
                return testing::atOnce([&]() -> QByteArray {
                    asked << path;
                    // The preview is blue and the photo red, so the colour on the tile tells which
                    // of the two was used.
                    return encodedImage({320, 240}, path.endsWith(u".preview.jpg"_s) ? Qt::blue : Qt::red, "JPEG");
                });
            },
        .thumbnails = std::make_shared<ThumbnailCache>(),
    };
    QWidget window;
    applyKorvanTheme(window, korvanLightTheme());
    AttachmentTile *tile = loadedTile(window, services,
                                      {.id = u"a1"_s,
                                       .name = u"foto"_s,
                                       .extension = u"jpg"_s,
                                       .storagePath = u"c1/ticket/t1/1_foto.jpg"_s,
                                       .thumbnailPath = u"c1/ticket/t1/1_foto.jpg.preview.jpg"_s});
    ASSERT_TRUE(tile->hasPicture());
    const QImage shown = tile->grab().toImage();
    // One point well inside the picture is enough. JPEG does not keep colours exactly, so the
    // channels are held to ranges: blue above 200 and red below 60.
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 3);
    EXPECT_GT(middle.blue(), 200) << middle.name().toStdString();
    EXPECT_LT(middle.red(), 60) << middle.name().toStdString();
    EXPECT_EQ(asked, QStringList{u"c1/ticket/t1/1_foto.jpg.preview.jpg"_s}) << "the photo itself is not fetched";
}

// A PDF's page carries the red badge with the PDF glyph before its text.
TEST(AttachmentTileTest, APdfPageCarriesItsBadgeWithThePdfGlyph)
{
    AttachmentServices services{
        .download = [](QString, Bucket) -> QCoro::Task<QByteArray> {
            // Gives a picture whatever the path, so the tile has a page to put its badge on
            // without a PDF being opened.
            co_return encodedImage({320, 240}, Qt::white, "JPEG");
        },
        .thumbnails = std::make_shared<ThumbnailCache>(),
    };
    QWidget window;
    AttachmentTile *tile = loadedTile(window, services,
                                      {.id = u"a2"_s,
                                       .name = u"fattura"_s,
                                       .extension = u"pdf"_s,
                                       .storagePath = u"c1/ticket/t1/2_fattura.pdf"_s,
                                       .thumbnailPath = u"c1/ticket/t1/2_fattura.pdf.preview.jpg"_s});
    ASSERT_TRUE(tile->hasPicture());
    // The whole list is compared, so besides its text, colour and glyph this also fixes that the
    // stored PDF carries no second badge.
    EXPECT_EQ(tile->badges(),
              (std::vector<TileBadge>{
                  {.text = AttachmentTile::kPdfBadge, .colour = kPdfRed, .icon = KorvanIcon::pictureAsPdf}}));
}

} // namespace
} // namespace korvan
