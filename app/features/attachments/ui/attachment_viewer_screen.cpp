/*
 * Shows one file of a list at a time in a dark dialog, with buttons to switch between crop and
 * original, turn, store the turn, download, rename and delete. The state lives in members (index,
 * crop choice, quarter turns, bytes, error, loading flag), and the methods change it and then call
 * renderChrome for the bars and renderBody for the middle. loadFile fills the bytes
 * asynchronously, and its generation counter lets only the latest load publish a result. Edits are
 * written to the viewer's own list and reported to the owner through the callbacks.
 */
#include "features/attachments/ui/attachment_viewer_screen.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "core/printing/pdf_support.h"
#include "core/theme/korvan_theme.h"
#include "core/utils/image_utils.h"
#include "core/widgets/dialogs/confirm_dialog.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/export/local_file_names.h"
#include "features/attachments/export/pdf_pages.h"
#include "features/attachments/ui/attachment_icons.h"
#include "features/attachments/ui/quick_rename_dialog.h"
#include "features/attachments/ui/zoomable_image_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kAmber(0xFFFFB300);
const QColor kBarText(0xFFEEEEEE);

// The viewer is dark in either theme, as photos are best seen: its marks take the dark theme's colours.
const KorvanTheme &chromeTheme()
{
    return korvanDarkTheme();
}

// An empty path counts as no path at all, so callers need not tell the two apart.
bool filled(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// The file as it is now (renamed or switched between crop and original while its turned copy was stored) with
// the turned copy's content. Its old preview shows the photo unturned: the backend names the turned copy's own once
// it is made.
AttachmentModel withTurnedContent(AttachmentModel file, const AttachmentModel &turned)
{
    file.storagePath = turned.storagePath;
    file.thumbnailPath.reset();
    file.fileSize = turned.fileSize;
    file.localBytes = turned.localBytes;
    return file;
}

// The page takes the arrow keys: its buttons never hold the focus.
QToolButton *barButton(const QIcon &icon, const QString &tip, const QString &name, QWidget *parent)
{
    QToolButton *button = attachmentIconButton(icon, tip, name, parent);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QToolButton *edgeButton(AttachmentIcon icon, const QString &tip, const QString &name, QWidget *parent)
{
    QToolButton *button = barButton(attachmentIcon(icon, Qt::white), tip, name, parent);
    button->setIconSize({32, 32});
    button->setFixedSize(48, 48);
    button->setStyleSheet(u"QToolButton { background: rgba(255,255,255,40); border-radius: 24px; }"_s);
    return button;
}

} // namespace

AttachmentViewerScreen::AttachmentViewerScreen(std::vector<AttachmentModel> files, int startIndex,
                                               ViewerCallbacks callbacks, AttachmentServices services, QWidget *parent)
    : QDialog(parent), m_items(std::move(files)), m_callbacks(std::move(callbacks)), m_services(std::move(services))
{
    setObjectName(u"attachmentViewer"_s);
    setWindowTitle(u"Allegati"_s);
    // Its texts, its buttons' words and the questions it asks take the dark theme too, whichever is in force.
    keepOwnKorvanTheme(*this, chromeTheme());
    // The list must hold at least one file, as the upper bound would otherwise fall below the
    // lower one. A start index of 9 with three files opens the last, index 2.
    m_index = std::clamp(startIndex, 0, int(m_items.size()) - 1);
    // Depends on current(), so it has to follow the choice of the index.
    m_showCrop = initialShowCrop(current());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    QToolButton *back =
        barButton(attachmentIcon(AttachmentIcon::previous, kBarText), u"Chiudi"_s, u"viewerClose"_s, this);
    connect(back, &QToolButton::clicked, this, &QDialog::close);
    bar->addWidget(back);
    auto *titles = new QVBoxLayout;
    m_title = new PlainLabel(this);
    m_title->setObjectName(u"viewerTitle"_s);
    titles->addWidget(m_title);
    auto *subtitle = new QHBoxLayout;
    m_position = new PlainLabel(this);
    subtitle->addWidget(m_position);
    m_badge = new PlainLabel(this);
    m_badge->setObjectName(u"viewerBadge"_s);
    subtitle->addWidget(m_badge);
    subtitle->addStretch();
    titles->addLayout(subtitle);
    bar->addLayout(titles, 1);

    // renderChrome finds the crop, rotate and save buttons again by these object names, so a name
    // changed here must be changed there too.
    QToolButton *crop = barButton(attachmentIcon(AttachmentIcon::crop, kAmber), QString(), u"viewerCrop"_s, this);
    connect(crop, &QToolButton::clicked, this, &AttachmentViewerScreen::toggleCrop);
    QToolButton *turn =
        barButton(attachmentIcon(AttachmentIcon::rotateRight, kBarText), u"Ruota"_s, u"viewerRotate"_s, this);
    connect(turn, &QToolButton::clicked, this, &AttachmentViewerScreen::rotate);
    QToolButton *store = barButton(korvanIcon(KorvanIcon::check, chromeTheme().roles.success), u"Salva"_s,
                                   u"viewerSaveRotation"_s, this);
    store->setText(u"Salva"_s);
    store->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    store->setStyleSheet(u"QToolButton { color: %1; }"_s.arg(chromeTheme().roles.success.name()));
    connect(store, &QToolButton::clicked, this, [this] { launch(saveRotation()); });
    QToolButton *download =
        barButton(attachmentIcon(AttachmentIcon::download, kBarText), u"Scarica"_s, u"viewerDownload"_s, this);
    connect(download, &QToolButton::clicked, this, &AttachmentViewerScreen::downloadCurrentFile);
    QToolButton *rename =
        barButton(attachmentIcon(AttachmentIcon::file, kBarText), u"Rinomina"_s, u"viewerRename"_s, this);
    connect(rename, &QToolButton::clicked, this, &AttachmentViewerScreen::showRenameDialog);
    QToolButton *remove =
        barButton(korvanIcon(KorvanIcon::deleteForever, kPdfRed), u"Elimina"_s, u"viewerDelete"_s, this);
    connect(remove, &QToolButton::clicked, this, &AttachmentViewerScreen::confirmDelete);
    for (QToolButton *action : {crop, turn, store, download, rename, remove})
        bar->addWidget(action);
    column->addLayout(bar);

    auto *stage = new QHBoxLayout;
    m_previous = edgeButton(AttachmentIcon::previous, u"File precedente (←)"_s, u"viewerPrevious"_s, this);
    connect(m_previous, &QToolButton::clicked, this, [this] { changeFile(m_index - 1); });
    m_next = edgeButton(AttachmentIcon::next, u"File successivo (→)"_s, u"viewerNext"_s, this);
    connect(m_next, &QToolButton::clicked, this, [this] { changeFile(m_index + 1); });
    m_body = new QStackedWidget(this);
    // Has to be the first page added: renderBody shows the spinner by index 0, and the other pages
    // by their widget.
    m_body->addWidget(centredProgressSpinner(40, m_body));
    m_message = new PlainLabel(m_body);
    m_message->setObjectName(u"viewerMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_body->addWidget(m_message);
    m_image = new ZoomableImageView(m_body);
    m_body->addWidget(m_image);
    m_pdf = pdfSupport().createPane(m_body);
    // The pane must not take the focus on a click, or the arrow keys would stop changing file.
    m_pdf->widget()->setFocusPolicy(Qt::NoFocus);
    m_body->addWidget(m_pdf->widget());
    stage->addWidget(m_previous, 0, Qt::AlignVCenter);
    stage->addWidget(m_body, 1);
    stage->addWidget(m_next, 0, Qt::AlignVCenter);
    column->addLayout(stage, 1);

    setFocusPolicy(Qt::StrongFocus);
    // Every widget must exist by now. With the bytes at hand loadFile does not need to wait, and
    // may render its result before launch returns.
    renderChrome();
    renderBody();
    launch(loadFile());
}

AttachmentViewerScreen::~AttachmentViewerScreen() = default;

void AttachmentViewerScreen::showFullScreenPage()
{
    // Taking the parent window's geometry first makes the dialog maximize on the screen where that
    // window is.
    if (parentWidget())
        setGeometry(parentWidget()->window()->geometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    open();
    setFocus();
}

// A recorded view mode wins, even when it asks for the original and a crop exists. Without one,
// the crop is shown if there is one.
bool AttachmentViewerScreen::initialShowCrop(const AttachmentModel &file)
{
    if (file.viewMode)
        return *file.viewMode == AttachmentViewMode::cropped;
    return filled(file.croppedStoragePath);
}

bool AttachmentViewerScreen::canToggleCrop() const
{
    return !isPdfExtension(current().extension) && filled(current().croppedStoragePath) &&
           filled(current().storagePath);
}

// Falls back to the original when the crop is wanted but has no path. The result may still be
// empty, which loadFile reports as an error.
std::optional<QString> AttachmentViewerScreen::activePath() const
{
    if (m_showCrop && filled(current().croppedStoragePath))
        return current().croppedStoragePath;
    return current().storagePath;
}

// Tries the sources in order: bytes held by the file itself, then the cache, then a download.
// Failures are collected as text rather than thrown, so success and error end in the same place
// below.
QCoro::Task<> AttachmentViewerScreen::loadFile()
{
    const quint64 generation = ++m_loadGeneration;
    // A copy, because the index may move to another file or the entry may be replaced while the
    // download is awaited.
    const AttachmentModel file = current();
    QPointer<AttachmentViewerScreen> self(this);
    const bool pdf = isPdfExtension(file.extension);
    std::optional<QByteArray> bytes;
    std::optional<QString> failure;
    if (file.localBytes) {
        // Photos are passed through the orientation step before display, here as after a download;
        // a PDF's bytes are used untouched.
        bytes = pdf ? *file.localBytes : ImageUtils::normalizeOrientation(*file.localBytes, file.extension);
    } else if (const std::optional<QString> path = activePath(); !filled(path)) {
        failure = u"Nessun documento trovato o byte mancanti."_s;
    } else if (m_cache.contains(*path)) {
        bytes = m_cache.value(*path);
    } else {
        QByteArray fetched;
        try {
            fetched = co_await m_services.download(*path, file.bucket());
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
        // A crop that cannot be fetched gives way, once, to the whole photo.
        if (failure && self && m_showCrop && filled(file.storagePath) && *file.storagePath != *path) {
            try {
                fetched = co_await m_services.download(*file.storagePath, file.bucket());
                failure.reset();
                // Clears the crop choice only while this is still the latest load; otherwise it
                // would change the view of the file the user has moved to.
                if (self && generation == m_loadGeneration)
                    m_showCrop = false;
            } catch (const std::exception &error) {
                failure = errorText(error);
            }
        }
        if (!failure) {
            bytes = pdf ? fetched : ImageUtils::normalizeOrientation(fetched, file.extension);
            // Comes before the generation check, so a download that finishes after the user has
            // moved on still spares a fetch on the way back.
            if (self)
                m_cache.insert(*path, *bytes);
        }
    }
    // A newer loadFile has raised the counter if the user moved on: going from file 1 to file 2
    // while 1 downloads makes the result of 1 end here.
    if (!self || generation != m_loadGeneration)
        co_return;
    m_loading = false;
    m_error = failure;
    m_bytes = bytes;
    renderChrome();
    renderBody();
}

// Puts bytes already at hand on screen without a load. It redraws the middle only; the bars are
// left to the caller.
void AttachmentViewerScreen::showBytes(const QByteArray &bytes)
{
    m_loading = false;
    m_error.reset();
    m_bytes = bytes;
    renderBody();
}

QString AttachmentViewerScreen::titleText() const
{
    return m_title->text();
}

QString AttachmentViewerScreen::positionText() const
{
    return m_position->text();
}

// Empty while the badge is hidden. Visibility in Qt includes the ancestors, so it is empty too
// while the dialog itself is not shown.
QString AttachmentViewerScreen::badgeText() const
{
    return m_badge->isVisible() ? m_badge->text() : QString();
}

QString AttachmentViewerScreen::bodyText() const
{
    return m_body->currentWidget() == m_message ? m_message->text() : QString();
}

QToolButton *AttachmentViewerScreen::button(const QString &objectName) const
{
    return findChild<QToolButton *>(objectName);
}

// Derives the bars from the state and changes none of it, so it can be called after any change.
// Body and bytes are left to renderBody.
void AttachmentViewerScreen::renderChrome()
{
    const bool toggles = canToggleCrop();
    const bool many = m_items.size() > 1;
    // The label holds the shortened text, so titleText returns a long name already cut with its
    // ellipsis.
    m_title->setText(m_title->fontMetrics().elidedText(current().name, Qt::ElideRight, 600));
    // The index counts from 0 and the text from 1: index 1 of 5 files reads "2 di 5", followed by
    // a dot when the file has both a crop and an original.
    m_position->setText(many ? u"%1 di %2%3"_s.arg(m_index + 1).arg(m_items.size()).arg(toggles ? u" •"_s : QString())
                             : QString());
    m_position->setVisible(many);
    m_badge->setVisible(toggles);
    m_badge->setText(m_showCrop ? u"Ritaglio automatico"_s : u"Originale"_s);
    m_badge->setStyleSheet(u"padding: 1px 6px; border-radius: 4px; color: black; background: %1;"_s.arg(
        m_showCrop ? kAmber.name() : u"#BDBDBD"_s));
    const bool pdf = isPdfExtension(current().extension);
    QToolButton *crop = button(u"viewerCrop"_s);
    crop->setVisible(toggles);
    crop->setToolTip(m_showCrop ? u"Passa alla foto originale"_s : u"Passa al ritaglio automatico"_s);
    crop->setIcon(m_showCrop ? attachmentIcon(AttachmentIcon::image, kAmber)
                             : attachmentIcon(AttachmentIcon::crop, kBarText));
    button(u"viewerRotate"_s)->setVisible(!pdf);
    QToolButton *store = button(u"viewerSaveRotation"_s);
    store->setVisible(!pdf && m_quarterTurns != 0);
    // While the rotation is stored the button is only its spinner.
    store->setIcon(m_savingRotation ? QIcon() : korvanIcon(KorvanIcon::check, chromeTheme().roles.success));
    setButtonBusy(store, u"Salva"_s, m_savingRotation);
    m_previous->setVisible(many && m_index > 0);
    m_next->setVisible(many && m_index < int(m_items.size()) - 1);
}

// The order of the tests matters: loading hides any earlier error or bytes, an error hides the
// bytes, and only then is the content chosen by file type.
void AttachmentViewerScreen::renderBody()
{
    if (m_loading) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (m_error) {
        m_message->setStyleSheet(u"color: %1;"_s.arg(chromeTheme().scheme.error.name()));
        m_message->setText(u"Errore: "_s + *m_error);
        m_body->setCurrentWidget(m_message);
        return;
    }
    if (!m_bytes || m_bytes->isEmpty()) {
        // Errors use the same label, so their red must be cleared for this neutral message.
        m_message->setStyleSheet(QString());
        m_message->setText(u"File non disponibile"_s);
        m_body->setCurrentWidget(m_message);
        return;
    }
    if (isPdfExtension(current().extension)) {
        m_pdf->show(*m_bytes);
        m_body->setCurrentWidget(m_pdf->widget());
        return;
    }
    // The turn is applied to the display alone; m_bytes keeps the photo as it was loaded.
    m_image->showImage(QImage::fromData(*m_bytes), m_quarterTurns);
    m_body->setCurrentWidget(m_image);
}

// An index outside the list is ignored, so there is no wrapping from the last file to the first. A
// turn that was not stored is dropped with the file left behind.
void AttachmentViewerScreen::changeFile(int index)
{
    if (index < 0 || index >= int(m_items.size()))
        return;
    m_index = index;
    m_showCrop = initialShowCrop(current());
    // The former file's result is cleared before drawing, so its picture or error never appears
    // under the new title.
    m_loading = true;
    m_error.reset();
    m_bytes.reset();
    m_quarterTurns = 0;
    renderChrome();
    renderBody();
    launch(loadFile());
}

void AttachmentViewerScreen::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is left out so that a held arrow moves one file rather than starting a load for
    // every repeat.
    if (!event->isAutoRepeat() && event->key() == Qt::Key_Left && m_index > 0) {
        changeFile(m_index - 1);
        return;
    }
    if (!event->isAutoRepeat() && event->key() == Qt::Key_Right && m_index < int(m_items.size()) - 1) {
        changeFile(m_index + 1);
        return;
    }
    // Other keys, and arrows with nowhere to go, are left unhandled. Escape alone is passed on to
    // QDialog, which closes the dialog; its handling of Enter is skipped.
    event->ignore();
    if (event->key() == Qt::Key_Escape)
        QDialog::keyPressEvent(event);
}

// The index stays within the list because the constructor clamps it and changeFile refuses values
// outside.
void AttachmentViewerScreen::replaceCurrent(AttachmentModel file)
{
    m_items[std::size_t(m_index)] = std::move(file);
}

void AttachmentViewerScreen::toggleCrop()
{
    if (!canToggleCrop())
        return;
    m_showCrop = !m_showCrop;
    const AttachmentViewMode mode = m_showCrop ? AttachmentViewMode::cropped : AttachmentViewMode::original;
    AttachmentModel changed = current();
    changed.viewMode = mode;
    // The list keeps the chosen mode, so initialShowCrop finds it when the user leaves this file
    // and comes back.
    replaceCurrent(changed);
    // The turns were counted on the other version of the photo and do not carry over.
    m_quarterTurns = 0;
    m_callbacks.onViewModeChanged(changed, mode);
    renderChrome();
    // Both paths are present here: canToggleCrop has checked them, and the change of mode leaves
    // them alone.
    const QString path = m_showCrop ? *changed.croppedStoragePath : *changed.storagePath;
    if (m_cache.contains(path)) {
        showBytes(m_cache.value(path));
        return;
    }
    m_loading = true;
    m_error.reset();
    renderBody();
    launch(loadFile());
}

void AttachmentViewerScreen::rotate()
{
    if (isPdfExtension(current().extension))
        return;
    // The fourth press returns to 0, which shows the photo as loaded and hides the save button
    // again.
    m_quarterTurns = (m_quarterTurns + 1) % 4;
    renderChrome();
    // While the photo is loading only the count changes; renderBody applies it when the bytes
    // arrive.
    if (m_bytes && !m_loading && !m_error)
        m_image->showImage(QImage::fromData(*m_bytes), m_quarterTurns);
}

QCoro::Task<> AttachmentViewerScreen::saveRotation()
{
    // Nothing to store without a turn, and a second click during a save must not send the turn
    // twice.
    if (m_quarterTurns == 0 || m_savingRotation)
        co_return;
    m_savingRotation = true;
    renderChrome();
    QPointer<AttachmentViewerScreen> self(this);
    // Taken before the wait, since changing file resets the member to 0.
    const int turns = m_quarterTurns;
    // The arrows stay live while the turned copy is stored: its result belongs to the file turned, whichever
    // file is on screen when it comes back.
    const std::size_t turnedIndex = std::size_t(m_index);
    try {
        const AttachmentModel rotated = co_await m_services.rotate(current(), turns);
        // Closing the viewer during the wait ends the work here, before any member is used and
        // without calling onUpdated.
        if (!self)
            co_return;
        // Read after the wait, not before, so that a rename or a change of view made meanwhile is
        // kept. The position still fits, as entries are replaced in place and not removed.
        const AttachmentModel before = m_items[turnedIndex];
        m_items[turnedIndex] = withTurnedContent(before, rotated);
        m_savingRotation = false;
        // toggleCrop looks paths up in the cache, so switching back to the original shows the
        // turned copy without a download.
        if (rotated.localBytes && rotated.storagePath)
            m_cache.insert(*rotated.storagePath, *rotated.localBytes);
        if (turnedIndex == std::size_t(m_index)) {
            m_quarterTurns = 0;
            // The turned content belongs to the original's path, so the view leaves the crop and
            // shows the bytes that were stored.
            m_showCrop = false;
            showBytes(rotated.localBytes.value_or(QByteArray()));
        }
        renderChrome();
        m_callbacks.onUpdated(before, m_items[turnedIndex]);
        SnackBar::show(this, u"Rotazione salvata! Il server aggiornerà ritaglio e anteprima."_s, kSnackGreen);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The turn count is left as it is, so the save button stays for another try if the same
        // file is still on screen.
        m_savingRotation = false;
        renderChrome();
        SnackBar::show(this, u"Errore durante il salvataggio della rotazione: "_s + errorText(error), kSnackRed);
    }
}

QString AttachmentViewerScreen::downloadName() const
{
    // The suffix keeps a saved crop from proposing the same name as its original: "foto" becomes
    // "foto_cropped" before the extension is handled.
    const QString name = m_showCrop && canToggleCrop() ? current().name + u"_cropped"_s : current().name;
    return downloadFileName(name, current().extension);
}

// Writes m_bytes, the version on screen as it was loaded; a turn shown but not stored is not part
// of the saved file. A dismissed dialog writes nothing and shows no message.
void AttachmentViewerScreen::downloadCurrentFile()
{
    if (!m_bytes || m_bytes->isEmpty()) {
        SnackBar::show(this, u"File non ancora caricato o non disponibile."_s, kSnackBlue);
        return;
    }
    const std::optional<QString> path =
        m_services.dialogs.saveFile(this, u"Salva file"_s, safeLocalFileName(downloadName()));
    if (!path)
        return;
    // writeWholeFile answers with the error's text, and an empty one means success.
    if (const QString error = writeWholeFile(*path, *m_bytes); !error.isEmpty())
        SnackBar::show(this, u"Errore: "_s + error, kSnackRed);
    else
        SnackBar::show(this, u"File salvato in: "_s + *path, kSnackGreen);
}

void AttachmentViewerScreen::showRenameDialog()
{
    // Dots are stripped and one is put back for the suffix, so "pdf" and ".pdf" both show ".pdf".
    // A file without an extension gets no suffix.
    const QString ext = QString(current().extension).remove(u'.');
    const std::optional<QString> answer = QuickRenameDialog::ask(this,
                                                                 {.initialName = current().name,
                                                                  .title = u"Rinomina File"_s,
                                                                  .suffix = ext.isEmpty() ? QString() : u'.' + ext,
                                                                  .confirmLabel = u"Salva"_s,
                                                                  .fieldLabel = u"Nuovo nome"_s,
                                                                  .skipLabel = u"Annulla"_s},
                                                                 nullptr);
    // The question took the focus; giving it back to the page makes the arrow keys work again.
    setFocus();
    // A dismissed dialog and a name of blanks alone end the same way, with the old name kept.
    const QString name = answer ? answer->trimmed() : QString();
    if (name.isEmpty())
        return;
    const AttachmentModel before = current();
    AttachmentModel renamed = before;
    renamed.name = name;
    replaceCurrent(renamed);
    renderChrome();
    // The owner receives the file as it was, with the old name, and the new name beside it; the
    // viewer's own copy is already renamed.
    m_callbacks.onRename(before, name);
}

void AttachmentViewerScreen::confirmDelete()
{
    const bool yes = ConfirmDialog::ask(this, {.title = u"Eliminare file?"_s,
                                               .text = u"Sei sicuro di voler eliminare questo allegato?"_s,
                                               .confirmLabel = u"Elimina"_s,
                                               .destructive = true});
    setFocus();
    if (!yes)
        return;
    // The owner is told first, while the entry is still in the list. The viewer then closes
    // instead of moving to a neighbouring file.
    m_callbacks.onDelete(current());
    close();
}

} // namespace korvan
