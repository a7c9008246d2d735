/*
 * Drives the full-screen attachment viewer and the two single-file viewers through clicks and key
 * presses, with in-memory services in place of storage. The fixture's download, rotate and viewer
 * callbacks write down what they receive, so a check can compare what the screen shows with what
 * it asked for and reported. Stored files load asynchronously, so they are waited for with settle
 * before being judged, while files carrying their own bytes are ready at once. Dialogs are
 * answered by a ModalScript that must exist before the click that opens them. Rotations can be
 * held back with PendingAnswers to look at the screen while one is being stored.
 */
#include "core/data/app_exception.h"
#include "core/printing/pdf_pages.h"
#include "core/theme/korvan_theme.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/ui/attachment_viewer_screen.h"
#include "features/attachments/ui/quick_rename_dialog.h"
#include "features/attachments/ui/single_file_viewers.h"
#include "features/attachments/ui/thumbnail_cache.h"
#include "holder_test_support.h"
#include "modal_script.h"
#include "pending_answer.h"

#include "encoded_images.h"
#include "run_task.h"
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::encodedImage;
using testing::ModalScript;
using testing::settle;

// Carries its bytes and has no storage path, so the viewer can show it without calling download.
// Tests about stepping, renaming and deleting use it where loading would only be in the way.
AttachmentModel localPhoto(const QString &name)
{
    return {.name = name, .extension = u"png"_s, .fileSize = 1, .localBytes = encodedImage({40, 20}, Qt::darkGreen)};
}

// The counterpart without bytes: what is shown has to come through download. For the name "uno" it
// gives the id "a-uno", the whole photo at c1/ticket/t1/1_uno.jpg and the crop at
// c1/ticket/t1/crop_uno.jpg. The "crop_" part matters, because the fixture's download looks for it
// when crops are made to fail.
AttachmentModel storedPhoto(const QString &name)
{
    return {.id = u"a-"_s + name,
            .name = name,
            .extension = u"JPG"_s,
            .storagePath = u"c1/ticket/t1/1_%1.jpg"_s.arg(name),
            .croppedStoragePath = u"c1/ticket/t1/crop_%1.jpg"_s.arg(name),
            .fileSize = 10,
            .companyId = u"c1"_s};
}

class ViewerTest : public ::testing::Test
{
protected:
    void SetUp() override { applyKorvanTheme(m_window, korvanLightTheme()); }

    // Builds the screen over the recording services and callbacks and returns it already showing.
    // The window is the screen's parent and is shown first, since isVisible() on a child widget is
    // true only when its ancestors are visible too. The start index is handed over unchecked, so
    // tests can pass one outside the list.
    AttachmentViewerScreen *viewer(std::vector<AttachmentModel> files, int start)
    {
        AttachmentServices services{
            .download =
                [this](QString path, Bucket) {
                    return testing::atOnce([&]() -> QByteArray {
                        // The path is noted before the failure is thrown, so m_downloads lists
                        // failed attempts as well, in the order they were made.
                        m_downloads << path;
                        if (path.contains(u"crop_"_s) && m_cropsFail)
                            throw AppException(u"Impossibile scaricare il file"_s);
                        return encodedImage({60, 30}, Qt::darkGreen);
                    });
                },
            .rotate =
                [this](AttachmentModel file, int turns) {
                    // The number of quarter turns is noted when the service is called, not when
                    // its answer arrives, so it is there even while the rotation is held.
                    m_turns.push_back(turns);
                    // Works on its own copy of the file and gives back the same row at a new path
                    // with upright 30 by 60 bytes. The crop path is left as it was, so a viewer
                    // that stops showing the crop afterwards does so by its own decision.
                    const auto turned = [file]() mutable {
                        file.storagePath = u"c1/ticket/t1/2_ruotata.jpg"_s;
                        file.localBytes = encodedImage({30, 60}, Qt::darkGreen);
                        return file;
                    };
                    // With m_rotationHeld set, the turned copy is handed over only once the test
                    // resolves the matching answer; otherwise it comes without a wait for the
                    // test.
                    return m_rotationHeld ? testing::afterTurn(m_rotationHeld->next(), turned)
                                          : testing::atOnce(turned);
                },
            .thumbnails = std::make_shared<ThumbnailCache>(),
        };
        auto *screen = new AttachmentViewerScreen(
            std::move(files), start,
            {.onRename = [this](const AttachmentModel &before,
                                const QString &name) { m_renamed.emplace_back(before.name, name); },
             .onDelete = [this](const AttachmentModel &file) { m_deleted.push_back(file); },
             .onViewModeChanged = [this](const AttachmentModel &, AttachmentViewMode mode) { m_modes.push_back(mode); },
             .onUpdated =
                 [this](const AttachmentModel &before, const AttachmentModel &turned) {
                     // Both paths are dereferenced, so a rotation may be stored here only for a
                     // file that has a storage path, such as one from storedPhoto.
                     m_updated << *before.storagePath + u" -> "_s + *turned.storagePath;
                 }},
            services, &m_window);
        m_window.show();
        screen->showFullScreenPage();
        return screen;
    }

    // Sends the key straight to the screen and tells whether it was taken. The event starts out
    // accepted, so a false result means that a handler turned it down, as QWidget's own key
    // handler does with keys it has no use for.
    static bool press(AttachmentViewerScreen &screen, Qt::Key key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        event.setAccepted(true);
        QCoreApplication::sendEvent(&screen, &event);
        return event.isAccepted();
    }

    // Parent of the screens that viewer() makes, so it deletes those still alive when the fixture
    // goes.
    QWidget m_window;
    bool m_cropsFail = false;
    QStringList m_downloads;
    std::vector<int> m_turns;
    // When set, storing a rotation waits until the test answers.
    testing::PendingAnswers<bool> *m_rotationHeld = nullptr;
    std::vector<std::pair<QString, QString>> m_renamed;
    std::vector<AttachmentModel> m_deleted;
    std::vector<AttachmentViewMode> m_modes;
    QStringList m_updated;
};

TEST_F(ViewerTest, ArrowKeysStepThroughTheFilesAndStopAtTheEnds)
{
    // The start index 7 lies past three files and is brought back to the last one: index 2, shown
    // as "3 di 3".
    AttachmentViewerScreen *screen = viewer({localPhoto(u"uno"_s), localPhoto(u"due"_s), localPhoto(u"tre"_s)}, 7);
    EXPECT_EQ(screen->currentIndex(), 2);
    EXPECT_EQ(screen->positionText(), u"3 di 3"_s);
    EXPECT_FALSE(screen->button(u"viewerNext"_s)->isVisible());
    EXPECT_TRUE(screen->button(u"viewerPrevious"_s)->isVisible());

    EXPECT_FALSE(press(*screen, Qt::Key_Right)) << "the right arrow on the last file is left unhandled";
    EXPECT_EQ(screen->currentIndex(), 2);
    // Two steps left lead from index 2 to index 0; the third one below has nowhere to go and is
    // turned down like the right arrow at the other end.
    EXPECT_TRUE(press(*screen, Qt::Key_Left));
    EXPECT_TRUE(press(*screen, Qt::Key_Left));
    EXPECT_EQ(screen->currentIndex(), 0);
    EXPECT_EQ(screen->titleText(), u"uno"_s);
    EXPECT_FALSE(press(*screen, Qt::Key_Left));
    EXPECT_FALSE(screen->button(u"viewerPrevious"_s)->isVisible());
    QTest::mouseClick(screen->button(u"viewerNext"_s), Qt::LeftButton);
    EXPECT_EQ(screen->currentIndex(), 1);
    EXPECT_FALSE(screen->isLoading());
}

TEST_F(ViewerTest, RotatingShowsSaveUntilAFullTurnAndStoresTheTurnedCopy)
{
    AttachmentViewerScreen *screen = viewer({storedPhoto(u"scontrino"_s)}, 0);
    ASSERT_TRUE(settle([&] { return !screen->isLoading(); }));
    QToolButton *save = screen->button(u"viewerSaveRotation"_s);
    EXPECT_FALSE(save->isVisible());
    // Four clicks make a full turn: after 1, 2 and 3 the remainder is not zero and saving is
    // offered, after 4 it is zero and the photo stands as it was stored, leaving nothing to save.
    for (int turn = 1; turn <= 4; ++turn) {
        QTest::mouseClick(screen->button(u"viewerRotate"_s), Qt::LeftButton);
        EXPECT_EQ(save->isVisible(), turn % 4 != 0) << turn;
    }
    // These follow a full turn, so seven clicks have been made by now. The service must be told 3,
    // not 7, because whole turns are dropped from the count.
    for (int turn = 0; turn < 3; ++turn)
        QTest::mouseClick(screen->button(u"viewerRotate"_s), Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !m_updated.isEmpty(); }));
    EXPECT_EQ(m_turns, std::vector<int>{3});
    EXPECT_EQ(m_updated, QStringList{u"c1/ticket/t1/1_scontrino.jpg -> c1/ticket/t1/2_ruotata.jpg"_s});
    // Once stored, the turned copy is the new starting point. The count goes back to zero, or the
    // same turn would be applied to it again, and the whole photo is shown although the file still
    // has a crop path.
    EXPECT_EQ(screen->quarterTurns(), 0);
    EXPECT_FALSE(screen->isShowingCrop());
    EXPECT_FALSE(save->isVisible());
    EXPECT_EQ(SnackBar::current(screen)->text(), u"Rotazione salvata! Il server aggiornerà ritaglio e anteprima."_s);
}

TEST_F(ViewerTest, SaveTurnsIntoASpinnerWhileTheRotationIsStored)
{
    testing::PendingAnswers<bool> stored;
    m_rotationHeld = &stored;
    AttachmentViewerScreen *screen = viewer({storedPhoto(u"scontrino"_s)}, 0);
    ASSERT_TRUE(settle([&] { return !screen->isLoading(); }));
    QToolButton *save = screen->button(u"viewerSaveRotation"_s);
    QTest::mouseClick(screen->button(u"viewerRotate"_s), Qt::LeftButton);
    EXPECT_EQ(save->text(), u"Salva"_s);
    // No spinner exists under the button until a save begins, which is why it is looked up again
    // after the click.
    EXPECT_EQ(save->findChild<ProgressSpinner *>(), nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    // Checked without settling: the click itself must reach the rotate service, and the button
    // must already look busy and be disabled, so that a second click cannot store the same turn
    // twice.
    ASSERT_EQ(stored.asked(), 1);
    auto *spinner = save->findChild<ProgressSpinner *>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(save->text().isEmpty());
    EXPECT_FALSE(save->isEnabled());
    stored.resolve(0, true);
    ASSERT_TRUE(settle([&] { return !m_updated.isEmpty(); }));
    EXPECT_FALSE(save->isVisible());
    // The pointer is used after the save has ended, so this relies on the spinner being hidden and
    // not deleted.
    EXPECT_FALSE(spinner->isVisible());
    // The answers live on this function's stack, so the fixture must not keep pointing at them.
    m_rotationHeld = nullptr;
}

// Stepping on while a turned photo is stored: the stored copy lands on the photo turned, and renaming or
// deleting then acts on the photo on screen.
TEST_F(ViewerTest, ARotationStoredAfterSteppingOnLandsOnThePhotoTurned)
{
    testing::PendingAnswers<bool> stored;
    m_rotationHeld = &stored;
    const AttachmentModel second = storedPhoto(u"due"_s);
    AttachmentViewerScreen *screen = viewer({storedPhoto(u"uno"_s), second}, 0);
    ASSERT_TRUE(settle([&] { return !screen->isLoading(); }));
    QTest::mouseClick(screen->button(u"viewerRotate"_s), Qt::LeftButton);
    QTest::mouseClick(screen->button(u"viewerSaveRotation"_s), Qt::LeftButton);
    ASSERT_EQ(stored.asked(), 1);
    // The viewer can be stepped on while the rotation is still unanswered. The second photo is
    // fully loaded before the answer is given, so the answer arrives with another file on screen.
    EXPECT_TRUE(press(*screen, Qt::Key_Right));
    ASSERT_TRUE(settle([&] { return !screen->isLoading(); }));
    stored.resolve(0, true);
    ASSERT_TRUE(settle([&] { return !m_updated.isEmpty(); }));
    m_rotationHeld = nullptr;

    EXPECT_EQ(m_updated, QStringList{u"c1/ticket/t1/1_uno.jpg -> c1/ticket/t1/2_ruotata.jpg"_s});
    EXPECT_EQ(screen->items()[0].name, u"uno"_s);
    EXPECT_EQ(screen->items()[0].storagePath, u"c1/ticket/t1/2_ruotata.jpg"_s);
    // Compares the whole model, so a turned path or bytes landing on the wrong entry would show up
    // here.
    EXPECT_EQ(screen->items()[1], second);
    EXPECT_EQ(screen->currentIndex(), 1);
    EXPECT_EQ(screen->titleText(), u"due"_s);

    {
        // The script is set up before the click because the dialog runs inside it: the result is
        // checked right after the click with no waiting. The inner block ends this script before
        // the next one is made for the delete question.
        ModalScript script({[](QDialog &dialog) {
            auto &named = dynamic_cast<QuickRenameDialog &>(dialog);
            named.nameField()->setText(u"retro"_s);
            QTest::keyClick(named.nameField(), Qt::Key_Return);
        }});
        QTest::mouseClick(screen->button(u"viewerRename"_s), Qt::LeftButton);
    }
    EXPECT_EQ(m_renamed, (std::vector<std::pair<QString, QString>>{{u"due"_s, u"retro"_s}}));
    EXPECT_EQ(screen->items()[0].name, u"uno"_s);
    ModalScript script(
        {[](QDialog &d) { QTest::mouseClick(d.findChild<QPushButton *>(u"confirmAccept"_s), Qt::LeftButton); }});
    QTest::mouseClick(screen->button(u"viewerDelete"_s), Qt::LeftButton);
    ASSERT_EQ(m_deleted.size(), 1u);
    EXPECT_EQ(m_deleted[0].id, second.id);
    EXPECT_EQ(m_deleted[0].storagePath, second.storagePath);
}

TEST_F(ViewerTest, RenameTakesTheTrimmedNameAndABlankOneChangesNothing)
{
    AttachmentModel photo = localPhoto(u"vecchio"_s);
    photo.extension = u"JPG"_s;
    AttachmentViewerScreen *screen = viewer({photo}, 0);
    // Opens the dialog from the viewer's button, types the given text and confirms with Return. It
    // returns once the dialog has been answered, so the caller can check m_renamed at once.
    const auto rename = [&](const QString &typed) {
        ModalScript script({[typed](QDialog &dialog) {
            auto &named = dynamic_cast<QuickRenameDialog &>(dialog);
            EXPECT_EQ(named.windowTitle(), u"Rinomina File"_s);
            // The extension is shown as stored: renaming never changes it, not even its case.
            EXPECT_EQ(named.findChild<QLabel *>(u"renameSuffix"_s)->text(), u".JPG"_s);
            named.nameField()->setText(typed);
            QTest::keyClick(named.nameField(), Qt::Key_Return);
        }});
        QTest::mouseClick(screen->button(u"viewerRename"_s), Qt::LeftButton);
    };
    // Three spaces trim down to nothing, which counts as no new name even though the dialog was
    // confirmed.
    rename(u"   "_s);
    EXPECT_TRUE(m_renamed.empty());
    rename(u"  nuovo  "_s);
    ASSERT_EQ(m_renamed.size(), 1u);
    EXPECT_EQ(m_renamed[0], std::make_pair(u"vecchio"_s, u"nuovo"_s));
    EXPECT_EQ(screen->titleText(), u"nuovo"_s);
}

TEST_F(ViewerTest, DeleteAsksFirstAndClosesTheViewerOnlyWhenConfirmed)
{
    AttachmentViewerScreen *screen = viewer({localPhoto(u"foto"_s)}, 0);
    {
        ModalScript script(
            {[](QDialog &d) { QTest::mouseClick(d.findChild<QPushButton *>(u"confirmCancel"_s), Qt::LeftButton); }});
        QTest::mouseClick(screen->button(u"viewerDelete"_s), Qt::LeftButton);
    }
    // After a refusal neither the holder of the files is told nor the viewer closed; the second
    // pass, with the confirming button, does both.
    EXPECT_TRUE(m_deleted.empty());
    EXPECT_TRUE(screen->isVisible());
    ModalScript script(
        {[](QDialog &d) { QTest::mouseClick(d.findChild<QPushButton *>(u"confirmAccept"_s), Qt::LeftButton); }});
    QTest::mouseClick(screen->button(u"viewerDelete"_s), Qt::LeftButton);
    ASSERT_EQ(m_deleted.size(), 1u);
    EXPECT_EQ(m_deleted[0].name, u"foto"_s);
    EXPECT_FALSE(screen->isVisible());
}

TEST_F(ViewerTest, ACropThatCannotBeFetchedGivesWayToTheWholePhotoWhichIsThenKept)
{
    m_cropsFail = true;
    AttachmentViewerScreen *screen = viewer({storedPhoto(u"scontrino"_s)}, 0);
    ASSERT_TRUE(settle([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->badgeText(), u"Originale"_s);
    EXPECT_FALSE(screen->isShowingCrop());
    EXPECT_EQ(screen->bodyText(), QString());
    // The order shows how the fallback works: the crop is tried first and the whole photo is
    // fetched after that has failed.
    EXPECT_EQ(m_downloads, (QStringList{u"c1/ticket/t1/crop_scontrino.jpg"_s, u"c1/ticket/t1/1_scontrino.jpg"_s}));

    // Back to the crop: what was kept under its path shows without another download.
    QTest::mouseClick(screen->button(u"viewerCrop"_s), Qt::LeftButton);
    EXPECT_TRUE(screen->isShowingCrop());
    EXPECT_EQ(screen->badgeText(), u"Ritaglio automatico"_s);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(m_downloads.size(), 2);
    // A single entry: choosing the crop by hand is reported, while the earlier switch to the whole
    // photo, forced by the failed download, was not.
    EXPECT_EQ(m_modes, std::vector<AttachmentViewMode>{AttachmentViewMode::cropped});
    // The name offered for saving follows what is on screen: "_cropped" is added for the crop, and
    // the stored "JPG" comes out in lower case.
    EXPECT_EQ(screen->downloadName(), u"scontrino_cropped.jpg"_s);
}

TEST_F(ViewerTest, AFileWithoutBytesOrPathSaysSo)
{
    // Neither bytes nor a path, and a start index below zero as well: the viewer must still open
    // on the file and end its loading with a message.
    AttachmentModel missing{.id = u"a1"_s, .name = u"perso"_s, .extension = u"pdf"_s};
    AttachmentViewerScreen *screen = viewer({missing}, -3);
    ASSERT_TRUE(settle([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->bodyText(), u"Errore: Nessun documento trovato o byte mancanti."_s);
    EXPECT_FALSE(screen->button(u"viewerRotate"_s)->isVisible());
    QTest::mouseClick(screen->button(u"viewerDownload"_s), Qt::LeftButton);
    EXPECT_EQ(SnackBar::current(screen)->text(), u"File non ancora caricato o non disponibile."_s);
}

// ---- One stored file --------------------------------------------------------------------------

TEST_F(ViewerTest, APhotoWithAPreviewIsShownWhole)
{
    AttachmentModel photo = storedPhoto(u"foto"_s);
    photo.croppedStoragePath.reset();
    photo.thumbnailPath = *photo.storagePath + u".preview.jpg"_s;
    AttachmentViewerScreen *screen = viewer({photo}, 0);
    ASSERT_TRUE(settle([&] { return !screen->isLoading(); }));
    // Only the whole photo's path was requested, though the file also names a preview.
    EXPECT_EQ(m_downloads, QStringList{*photo.storagePath}) << "the preview is for the tiles only";
}

TEST(SingleFileViewers, ShowTheStoredFileOrTheirItalianFailure)
{
    const QByteArray photo = encodedImage({80, 40}, Qt::darkGreen);
    QStringList asked;
    AttachmentServices services{
        .download =
            [&](QString path, Bucket bucket) {
                return testing::atOnce([&]() -> QByteArray {
                    asked << path;
                    // Checked inside the fake, so it holds for each download the three viewers
                    // make.
                    EXPECT_EQ(bucket, Bucket::documents);
                    if (path == u"manca"_s)
                        throw AppException(u"Oggetto non trovato"_s);
                    return photo;
                });
            },
    };
    auto *image = new ImageViewerWidget(u"c1/customer/x/1_foto.png"_s, services);
    ASSERT_TRUE(settle([&] { return !image->isLoading(); }));
    EXPECT_EQ(image->shownSize(), QSize(80, 40));
    auto *broken = new ImageViewerWidget(u"manca"_s, services);
    ASSERT_TRUE(settle([&] { return !broken->isLoading(); }));
    // The image viewer replaces the service's own reason with a fixed sentence, whereas the PDF
    // viewer below puts the reason after its prefix.
    EXPECT_EQ(broken->messageText(), u"Errore durante l'apertura dell'immagine"_s);

    auto *pdf = new PdfViewerWidget(QString(), services);
    ASSERT_TRUE(settle([&] { return !pdf->isLoading(); }));
    EXPECT_TRUE(pdf->messageText().startsWith(u"Si è verificato un errore: "_s));
    EXPECT_TRUE(pdf->messageText().contains(u"Nessun documento trovato"_s));
    // Two paths for three viewers: the PDF viewer reported its missing document without calling
    // download.
    EXPECT_EQ(asked, (QStringList{u"c1/customer/x/1_foto.png"_s, u"manca"_s}));
    // The viewers were made without a parent, so nothing else deletes them.
    for (QDialog *viewer : std::initializer_list<QDialog *>{image, broken, pdf})
        delete viewer;
}

TEST(SingleFileViewers, APdfShowsItsPagesAndItsViewerClosesWithTheDocumentOpen)
{
    // A real one-page document made by the application's own PDF code, so the viewer has something
    // it can open and count.
    const QByteArray document = renderPdfPage(QPageSize(QPageSize::A6), u"Ricevuta"_s,
                                              [](QPainter &painter) { painter.drawText(100, 100, u"Ricevuta"_s); });
    AttachmentServices services{
        .download = [&](QString, Bucket) { return testing::atOnce([&]() -> QByteArray { return document; }); }};
    auto *viewer = new PdfViewerWidget(u"c1/ticket/t1/ddt.pdf"_s, services);
    viewer->resize(600, 800);
    viewer->show();
    ASSERT_TRUE(settle([&] { return !viewer->isLoading(); }));
    EXPECT_EQ(viewer->messageText(), QString());
    EXPECT_EQ(viewer->pageCount(), 1);
    // The page is drawn in the background; closing meanwhile must leave the heap whole.
    QTest::qWait(200);
    delete viewer;
    // A second viewer on the same document shows that closing the first while its page was being
    // drawn left opening a PDF in working order.
    auto *again = new PdfViewerWidget(u"c1/ticket/t1/ddt.pdf"_s, services);
    ASSERT_TRUE(settle([&] { return !again->isLoading(); }));
    EXPECT_EQ(again->pageCount(), 1);
    delete again;
}

} // namespace
} // namespace korvan
