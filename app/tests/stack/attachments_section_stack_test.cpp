/*
 * Drives a ticket's files card from clicks to stored rows: buttons and events reach the bloc, the
 * bloc works through the repository on the stack, and the tests read back state, snack bar text,
 * tiles, disk files and rows. A test stores the files it needs first and then calls card(), which
 * returns once the listing is ready. The fixture's lambdas stand in for the file dialogs, while a
 * ModalScript answers the program's own modal dialogs. Work ends asynchronously, so results are
 * awaited with waitUntil before they are compared.
 */
#include "attachments_on_stack.h"

#include "core/data/preferences_store.h"
#include "core/theme/korvan_theme.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/blocs/attachments_bloc.h"
#include "features/attachments/ui/attachment_grid.h"
#include "features/attachments/ui/attachment_tile.h"
#include "features/attachments/ui/attachment_viewer_screen.h"
#include "features/attachments/ui/quick_rename_dialog.h"
#include "features/attachments/ui/shared_attachments_section.h"
#include "features/attachments/ui/thumbnail_cache.h"
#include "modal_script.h"
#include "shown_icons.h"
#include "tile_pictures.h"

#include "encoded_images.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::encodedImage;
using testing::ModalScript;
using testing::runTask;
using testing::waitUntil;

// Gives an empty string when no bar is up, so a waitUntil condition can poll it without a null
// check.
QString snackText(QWidget *context)
{
    const SnackBar *bar = SnackBar::current(context);
    return bar ? bar->text() : QString();
}

// The files card of a saved ticket on the shop owner's repository.
class SectionOnStack : public testing::AttachmentsOnStack
{
protected:
    void SetUp() override
    {
        AttachmentsOnStack::SetUp();
        // Returning from the base SetUp does not end this one, so without a stack it has to stop
        // here, before anything below relies on it.
        if (noStack())
            return;
        applyKorvanTheme(m_window, korvanLightTheme());
        m_window.resize(900, 700);
        m_services = storedFileServices();
        // The lambdas read m_picked and m_folder when they are called, not now, so a test may fill
        // m_picked after SetUp. Those for exists and remove act on the real disk, and saveFile
        // gives no path, as if the user had cancelled.
        m_services.dialogs = {
            .pickFiles = [this](QWidget *) { return m_picked; },
            .chooseFolder = [this](QWidget *, const QString &,
                                   const QString &) { return std::optional<QString>(m_folder.path()); },
            .saveFile = [](QWidget *, const QString &, const QString &) { return std::nullopt; },
            .exists = [](const QString &path) { return QFile::exists(path); },
            .remove = [](const QString &path, QString *) { return QFile::remove(path); }};
        // A preferences file in the test's own temporary directory keeps choices remembered by one
        // test away from the others.
        m_services.preferences = std::make_shared<PreferencesStore>(m_config.filePath(u"preferences.json"_s));
    }

    SharedAttachmentsSection *card(const QString &ticket, std::optional<QString> customer = std::nullopt)
    {
        m_bloc = std::make_shared<AttachmentsBloc>(
            m_files, [this] { return m_companyId; }, ticket, AttachmentParentType::ticket);
        auto *section = new SharedAttachmentsSection(
            {.parentId = ticket, .label = u"Mario Rossi"_s, .customerId = std::move(customer)}, m_bloc, m_services,
            &m_window);
        section->resize(860, 600);
        m_window.show();
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function
        // returning the section cannot do. A timeout is therefore recorded, and the test goes on.
        EXPECT_TRUE(waitUntil([&] { return m_bloc->state().status == AttachmentsStatus::ready; }));
        return section;
    }

    // Members are destroyed in reverse order, so both temporary directories outlive the window and
    // the services declared after them.
    QTemporaryDir m_config;
    QTemporaryDir m_folder;
    QWidget m_window;
    AttachmentServices m_services;
    std::vector<PickedFile> m_picked;
    std::shared_ptr<AttachmentsBloc> m_bloc;
};

TEST_F(SectionOnStack, ImportOffersToDeleteTheOriginalsOnlyOnceTheyAreStored)
{
    QTemporaryDir disk;
    const QString original = disk.filePath(u"IMG_1.png"_s);
    {
        QFile file(original);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encodedImage({64, 48}, Qt::red));
    }
    // The path ties the picked file to the copy on disk, the one expected to be gone at the end.
    m_picked = {{.name = u"IMG_1.png"_s, .size = 10, .bytes = encodedImage({64, 48}, Qt::red), .path = original}};
    SharedAttachmentsSection *section = card(newTicket());
    bool filesStoredWhenAsked = false;
    std::optional<KorvanIcon> questionIcon;
    // The steps answer the dialogs in the order they open: first the name, then the question about
    // the originals. The script exists before the click so that it is in place for the first
    // dialog.
    ModalScript script({[](QDialog &dialog) {
                            // A cast to a reference throws when another dialog comes first, so a
                            // wrong order cannot pass unnoticed.
                            auto &rename = dynamic_cast<QuickRenameDialog &>(dialog);
                            rename.nameField()->setText(u"Documento"_s);
                            rename.confirmButton()->click();
                        },
                        [&](QDialog &dialog) {
                            // Noted while the question is open, because after the import the count
                            // would be 1 whichever came first, the storing or the question.
                            filesStoredWhenAsked = m_bloc->state().remoteFiles.size() == 1;
                            questionIcon = testing::iconOf(dialog.findChild<QLabel *>(u"dialogTitleIcon"_s));
                            dialog.findChild<QPushButton *>(u"confirmAccept"_s)->click();
                        }});
    section->addFilesButton()->click();
    ASSERT_TRUE(waitUntil([&] { return snackText(section) == u"1 file fisici eliminati dal computer."_s; }));
    EXPECT_TRUE(filesStoredWhenAsked);
    EXPECT_EQ(questionIcon, KorvanIcon::deleteForever);
    EXPECT_FALSE(QFile::exists(original));
    // The typed name had no extension: "Documento" comes back as "Documento.png", with the ending
    // of the picked file.
    EXPECT_EQ(m_bloc->state().remoteFiles.front().fileName(), u"Documento.png"_s);
}

TEST_F(SectionOnStack, CopyToTheCustomerUsesTheRecordsCustomerAndReportsAfterItEnds)
{
    const QString ticket = newTicket();
    const QString customer = newCustomer();
    (void)uploaded(ticket, AttachmentParentType::ticket, picked(u"contratto.png"_s, encodedImage({64, 48}, Qt::blue)));
    SharedAttachmentsSection *section = card(ticket, customer);
    m_bloc->add(SelectAllAttachmentsEvent{});
    ASSERT_TRUE(section->copyButton()->isVisible());
    section->copyButton()->click();
    // Waits for any message, not the expected one, so that a failure shows its text in the
    // comparison below and not as a bare timeout.
    ASSERT_TRUE(waitUntil([&] { return !snackText(section).isEmpty(); }));
    EXPECT_EQ(snackText(section), u"File copiati nella scheda cliente!"_s);
    const auto customerFiles = runTask(m_files->getFiles(customer, AttachmentParentType::customer));
    ASSERT_EQ(customerFiles.size(), 1u);
    EXPECT_EQ(customerFiles.front().name, u"contratto"_s);
}

TEST_F(SectionOnStack, StoredFilesOfTheSameNameAreDownloadedSideBySideAndShowTheirThumbnails)
{
    const QString ticket = newTicket();
    (void)uploaded(ticket, AttachmentParentType::ticket, picked(u"foto.png"_s, encodedImage({64, 48}, Qt::red)));
    (void)uploaded(ticket, AttachmentParentType::ticket, picked(u"foto.png"_s, encodedImage({64, 48}, Qt::green)));
    SharedAttachmentsSection *section = card(ticket);
    ASSERT_EQ(section->grid()->tiles().size(), 2u);
    // The tiles exist as soon as the listing is ready, but their pictures arrive later. The end of
    // loading alone does not prove a picture came, hence the separate check.
    ASSERT_TRUE(waitUntil([&] {
        return std::ranges::all_of(section->grid()->tiles(), [](AttachmentTile *tile) { return !tile->isLoading(); });
    }));
    for (AttachmentTile *tile : section->grid()->tiles())
        EXPECT_TRUE(tile->hasPicture());

    m_bloc->add(SelectAllAttachmentsEvent{});
    section->downloadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return snackText(section).contains(u"salvati"_s); }));
    EXPECT_EQ(snackText(section), u"2 file salvati in: "_s + m_folder.path());
    // The colours tell the two files apart: red, uploaded first, keeps "foto.png", and green gets
    // "foto (2).png" instead of overwriting it. PNG is lossless, so exact colours can be compared.
    EXPECT_EQ(QImage(m_folder.filePath(u"foto.png"_s)).pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(QImage(m_folder.filePath(u"foto (2).png"_s)).pixelColor(1, 1), QColor(Qt::green));
}

// What the viewer did is what the card shows once the stack has answered: a photo deleted there stays gone, a
// renamed one carries its name, and one turned twice shows its last turn.
TEST_F(SectionOnStack, TheCardShowsTheViewersDeleteRenameAndTwoTurns)
{
    const QString ticket = newTicket();
    (void)uploaded(ticket, AttachmentParentType::ticket, picked(u"retro.png"_s, testing::redAndBluePhoto()));
    (void)uploaded(ticket, AttachmentParentType::ticket, picked(u"fronte.png"_s, encodedImage({64, 48}, Qt::green)));
    (void)uploaded(ticket, AttachmentParentType::ticket, picked(u"scontrino.png"_s, encodedImage({64, 48}, Qt::gray)));
    SharedAttachmentsSection *section = card(ticket);
    ASSERT_EQ(section->grid()->tiles().size(), 3u);
    QPointer<AttachmentViewerScreen> viewer;
    QObject::connect(section, &SharedAttachmentsSection::viewerOpened, section,
                     [&](QWidget *opened) { viewer = qobject_cast<AttachmentViewerScreen *>(opened); });

    // Index 2 is the last upload, "scontrino"; deleting it leaves index 0 on "retro" for the next
    // opening.
    section->openFile(2);
    ASSERT_TRUE(viewer);
    {
        ModalScript confirm({[](QDialog &dialog) { dialog.findChild<QPushButton *>(u"confirmAccept"_s)->click(); }});
        viewer->confirmDelete();
    }
    EXPECT_FALSE(viewer->isVisible());
    ASSERT_TRUE(waitUntil([&] { return m_bloc->state().remoteFiles.size() == 2; }));

    section->openFile(0);
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(waitUntil([&] { return !viewer->isLoading(); }));
    {
        ModalScript rename({[](QDialog &dialog) {
            auto &named = dynamic_cast<QuickRenameDialog &>(dialog);
            named.nameField()->setText(u"retro girato"_s);
            named.confirmButton()->click();
        }});
        viewer->showRenameDialog();
    }
    // Each round turns once and saves, so the second turn starts from the stored result of the
    // first: 90 + 90 = 180 degrees, the half turn checked at the end.
    for (int turn = 0; turn < 2; ++turn) {
        // Each turned copy is stored at the moment's own path.
        m_clock->advance(std::chrono::seconds(1));
        viewer->rotate();
        viewer->saveRotation();
        // Zero quarter turns means none is pending any more, so the next round saves just its own.
        ASSERT_TRUE(waitUntil([&] { return viewer->quarterTurns() == 0; }));
    }
    viewer->close();

    // The stack has answered when the photo's row names the preview of its last turn and the card holds that row.
    const auto stored = [&] { return runTask(m_files->getFiles(ticket, AttachmentParentType::ticket)); };
    // The emptiness test must come first, as front() on an empty vector is undefined. A photo
    // stored at "a/b.png" has to name "a/b.png.preview.jpg", and the card must hold an equal row;
    // either half alone could be true while the other side still lags.
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<AttachmentModel> rows = stored();
        return !rows.empty() && rows.front().thumbnailPath == *rows.front().storagePath + u".preview.jpg"_s &&
               std::ranges::find(m_bloc->state().remoteFiles, rows.front()) != m_bloc->state().remoteFiles.end();
    }));
    QStringList names;
    for (const AttachmentModel &file : stored())
        names << file.name;
    EXPECT_EQ(names, (QStringList{u"retro girato"_s, u"fronte"_s}));
    ASSERT_EQ(section->grid()->tiles().size(), 2u);
    // Taken only after the wait, when the card already holds the final row.
    AttachmentTile *turned = section->grid()->tiles().front();
    EXPECT_EQ(turned->attachment().name, u"retro girato"_s);
    EXPECT_EQ(section->grid()->tiles().back()->attachment().name, u"fronte"_s);
    ASSERT_TRUE(waitUntil([&] { return !turned->isLoading(); }));
    EXPECT_TRUE(testing::showsHalfTurned(*turned));
}

} // namespace
} // namespace korvan
