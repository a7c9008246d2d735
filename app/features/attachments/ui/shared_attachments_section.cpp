/*
 * Draws the card of a record's files from the state of a shared holder and turns clicks into
 * events for it or into flows. The constructor builds the widgets once; after that render sets
 * their texts, visibility and current page from the state, the inputs and the export folder.
 * Clicks change no file list here: they launch an event or a coroutine, the holder signals
 * changed, and render runs again. A new parent id travels from setInputs through syncParentId to
 * the holder. The flows get a snapshot of the card's data from flowContext.
 */
#include "features/attachments/ui/shared_attachments_section.h"

#include "core/blocs/launch.h"
#include "core/data/preferences_store.h"
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/ui/attachment_grid.h"
#include "features/attachments/ui/attachment_icons.h"
#include "features/attachments/ui/attachment_viewer_screen.h"
#include "features/attachments/ui/viewer_callbacks.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNoFolder = u"Nessuna cartella selezionata. Clicca per impostare."_s;
const QString kLoading = u"Caricamento allegati in corso..."_s;
const QString kSyncing = u"Sincronizzazione documenti in archivio"_s;
const QString kLoadFailed = u"Errore durante il recupero degli allegati"_s;
const QString kEmpty = u"Nessun file allegato. Usa il pulsante per aggiungere documenti o foto."_s;

// A centred, wrapping text for a page of the body. The minimum height of 120 suits a text standing
// alone; both pages that use it set it back to 0 because their layouts hold other widgets too.
QLabel *boxText(const QString &text, QWidget *parent, const QString &name)
{
    auto *label = new PlainLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumHeight(120);
    return label;
}

} // namespace

// The holder must not be null: it is connected to and read here without a check. The three build
// steps come before the connection and the first render, since render writes to widgets that all
// three create.
SharedAttachmentsSection::SharedAttachmentsSection(AttachmentsSectionInputs inputs,
                                                   std::shared_ptr<AttachmentsBloc> bloc, AttachmentServices services,
                                                   QWidget *parent)
    : QFrame(parent), m_inputs(std::move(inputs)), m_bloc(std::move(bloc)), m_services(std::move(services))
{
    setObjectName(u"sharedAttachmentsSection"_s);
    // Preferences are optional; without them the card starts with no export folder and shows the
    // reminder.
    if (m_services.preferences)
        m_exportFolder = m_services.preferences->getString(kExportFolderKey);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    buildHeader(column);
    buildControls(column);
    buildBody(column);
    connect(m_bloc.get(), &StateHolder::changed, this, &SharedAttachmentsSection::render);
    // The missing folder's warning takes the error colour of the theme in force, dark or light.
    followKorvanTheme(*this, [this] { render(); });
    render();
    // Comes last, so that a change of state caused by the event finds the card built and
    // connected.
    syncParentId();
}

void SharedAttachmentsSection::buildHeader(QVBoxLayout *column)
{
    m_folderTile = new QPushButton(this);
    m_folderTile->setObjectName(u"exportFolderTile"_s);
    m_folderTile->setFlat(true);
    m_folderTile->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(m_folderTile);
    row->setContentsMargins(8, 6, 8, 6);
    auto *icon = new PlainLabel(m_folderTile);
    icon->setPixmap(attachmentIconPixmap(AttachmentIcon::folder, 24, kImageBlue));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->addWidget(new PlainLabel(u"Cartella Export PDF"_s, m_folderTile));
    m_folderPath = new PlainLabel(m_folderTile);
    m_folderPath->setObjectName(u"exportFolderPath"_s);
    m_folderPath->setWordWrap(true);
    texts->addWidget(m_folderPath);
    row->addLayout(texts, 1);
    auto *settings = new PlainLabel(m_folderTile);
    settings->setPixmap(korvanIconPixmap(KorvanIcon::settings, 20, Qt::gray));
    row->addWidget(settings);
    // Room for the title and two lines of a long path or of the reminder, growing (unlike a button) when a
    // narrow window wraps them onto more.
    m_folderTile->setMinimumHeight(80);
    m_folderTile->setSizePolicy(m_folderTile->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    connect(m_folderTile, &QPushButton::clicked, this, &SharedAttachmentsSection::chooseFolder);
    column->addWidget(m_folderTile);
}

void SharedAttachmentsSection::buildControls(QVBoxLayout *column)
{
    // Both rows wrap their buttons onto a second line rather than widen the card past a narrow window.
    auto *controls = new QWidget(this);
    controls->setObjectName(u"attachmentControls"_s);
    auto *row = new FlowLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    m_add = new QPushButton(attachmentIcon(AttachmentIcon::addPhoto, Qt::white), u"Aggiungi File"_s, this);
    m_add->setObjectName(u"addFiles"_s);
    // The context is made at the click, not when the button is built, so the flow sees the label,
    // parent id and customer of that moment.
    connect(m_add, &QPushButton::clicked, this, [this] { launch(importFiles(flowContext())); });
    row->addWidget(m_add);

    m_phone = attachmentIconButton(attachmentIcon(AttachmentIcon::qrCode, kImageBlue),
                                   u"Carica foto con lo smartphone"_s, u"phoneUpload"_s, this);
    connect(m_phone, &QToolButton::clicked, this, [this] { launch(openPhoneUpload(flowContext())); });
    row->addWidget(m_phone);

    m_selectAll = new QPushButton(this);
    m_selectAll->setObjectName(u"selectAll"_s);
    m_selectAll->setFlat(true);
    // One button does both jobs, decided by comparing counts: with 3 files, 3 selected clears the
    // selection, while 0 to 2 selected selects the rest too. render picks the button's text by the
    // same comparison, so the two must change together.
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        const AttachmentsState &state = m_bloc->state();
        AttachmentsEvent event = state.selectedFiles.size() == state.allFiles().size()
                                     ? AttachmentsEvent(ClearAttachmentSelectionEvent{})
                                     : AttachmentsEvent(SelectAllAttachmentsEvent{});
        launch(m_bloc->add(std::move(event)));
    });
    row->addWidget(m_selectAll);

    m_statusSpinner = new ProgressSpinner(14, this);
    m_statusSpinner->setObjectName(u"sectionStatusSpinner"_s);
    m_statusSpinner->hide();
    row->addWidget(m_statusSpinner);
    // A markup label, unlike the plain ones around it, because render gives it a text with italic
    // tags.
    m_status = new MarkupLabel(this);
    m_status->setObjectName(u"sectionStatus"_s);
    row->addWidget(m_status);
    column->addWidget(controls);

    // The selection's actions on a row of their own, so that the card fits the narrowest window.
    m_selectionActions = new QWidget(this);
    m_selectionActions->setObjectName(u"selectionActions"_s);
    // The local pointer is reused: from here on, row is the layout of the selection's actions and
    // no longer that of the controls.
    row = new FlowLayout(m_selectionActions);
    row->setContentsMargins(0, 0, 0, 0);

    m_delete = attachmentIconButton(korvanIcon(KorvanIcon::deleteForever, kPdfRed), u"Elimina selezionati"_s,
                                    u"deleteSelected"_s, this);
    connect(m_delete, &QToolButton::clicked, this, [this] { launch(m_bloc->add(DeleteAttachmentsEvent{})); });
    row->addWidget(m_delete);
    m_copy = attachmentIconButton(korvanIcon(KorvanIcon::person, kImageBlue), u"Copia nei documenti del Cliente"_s,
                                  u"copyToCustomer"_s, this);
    connect(m_copy, &QToolButton::clicked, this, [this] { launch(copyToCustomer(flowContext())); });
    row->addWidget(m_copy);
    // Built without text; render writes the label with the number of selected files.
    m_download = new QPushButton(attachmentIcon(AttachmentIcon::download, Qt::white), QString(), this);
    m_download->setObjectName(u"downloadSelected"_s);
    m_download->setStyleSheet(u"QPushButton { background: %1; color: white; }"_s.arg(kDownloadTeal.name()));
    connect(m_download, &QPushButton::clicked, this,
            [this] { launch(downloadSelection(flowContext(), m_exportFolder)); });
    row->addWidget(m_download);

    m_export = new QPushButton(korvanIcon(KorvanIcon::pictureAsPdf, Qt::white), QString(), this);
    m_export->setObjectName(u"exportSelected"_s);
    m_export->setStyleSheet(u"QPushButton { background: %1; color: white; }"_s.arg(kPdfRed.name()));
    m_export->setToolTip(u"Opzioni di esportazione"_s);
    m_exportMenu = new QMenu(m_export);
    m_exportMenu->addAction(u"Unisci in un singolo PDF"_s, this, [this] {
        // The selection is copied when the entry is chosen, so a later change of the selection
        // does not alter an export already under way. The split export below does the same.
        launch(exportMerged(flowContext(), m_exportFolder, m_bloc->state().selectedFiles));
    });
    m_exportMenu->addAction(u"Dividi: un PDF per ogni pagina/foto"_s, this, [this] {
        launch(exportSplit(flowContext(), m_exportFolder, m_bloc->state().selectedFiles));
    });
    // popup returns at once, without waiting for a choice; the point is the button's lower left
    // corner in screen coordinates.
    connect(m_export, &QPushButton::clicked, this,
            [this] { m_exportMenu->popup(m_export->mapToGlobal(QPoint(0, m_export->height()))); });
    row->addWidget(m_export);
    column->addWidget(m_selectionActions);
}

// The pages are added in a fixed order: loading 0, error 1, grid 2, empty 3. The error page has no
// member of its own, so render and bodyText reach it by index 1; a page inserted before it would
// break both.
void SharedAttachmentsSection::buildBody(QVBoxLayout *column)
{
    m_body = new QStackedWidget(this);
    m_placeholder = new QWidget(m_body);
    m_placeholder->setObjectName(u"loadingBox"_s);
    m_placeholder->setMinimumHeight(120);
    auto *loadingColumn = new QVBoxLayout(m_placeholder);
    loadingColumn->addStretch();
    loadingColumn->addWidget(new ProgressSpinner(28, m_placeholder), 0, Qt::AlignHCenter);
    auto *loadingLine = new PlainLabel(kLoading, m_placeholder);
    loadingLine->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(loadingLine);
    auto *syncLine = new PlainLabel(kSyncing, m_placeholder);
    syncLine->setAlignment(Qt::AlignCenter);
    QFont smaller = syncLine->font();
    // A font sized in points reports a pixel size of -1, hence the two branches. In pixels the
    // integer arithmetic rounds down and stops at 9: 14 gives 11, while 10 would give 8 and
    // becomes 9.
    if (smaller.pixelSize() > 0)
        smaller.setPixelSize(std::max(9, smaller.pixelSize() * 85 / 100));
    else
        smaller.setPointSizeF(smaller.pointSizeF() * 0.85);
    syncLine->setFont(smaller);
    loadingColumn->addWidget(syncLine);
    loadingColumn->addStretch();
    m_body->addWidget(m_placeholder);

    auto *errorBox = new QWidget(m_body);
    auto *errorColumn = new QVBoxLayout(errorBox);
    auto *errorIcon = new PlainLabel(errorBox);
    errorIcon->setPixmap(korvanIconPixmap(KorvanIcon::error, 36, kPdfRed));
    errorIcon->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorIcon);
    m_errorText = boxText(QString(), errorBox, u"errorBoxText"_s);
    m_errorText->setMinimumHeight(0);
    errorColumn->addWidget(m_errorText);
    auto *retry = new QPushButton(u"Riprova"_s, errorBox);
    retry->setObjectName(u"retryLoad"_s);
    // The parent id is read at the click, so a retry loads the record that the card has by then.
    connect(retry, &QPushButton::clicked, this,
            [this] { launch(m_bloc->add(LoadAttachmentsEvent{.parentId = m_inputs.parentId})); });
    errorColumn->addWidget(retry, 0, Qt::AlignCenter);
    m_body->addWidget(errorBox);

    m_grid = new AttachmentGrid(m_services, m_body);
    connect(m_grid, &AttachmentGrid::opened, this, &SharedAttachmentsSection::openFile);
    connect(m_grid, &AttachmentGrid::toggled, this, [this](int index) {
        // The grid reports only a position, so the file is looked up in the holder's list as it is
        // now. That list may have become shorter: with 3 files left, position 3 is dropped.
        const std::vector<AttachmentModel> files = m_bloc->state().allFiles();
        if (index < int(files.size()))
            launch(m_bloc->add(ToggleAttachmentSelectionEvent{.attachment = files[std::size_t(index)]}));
    });
    m_body->addWidget(m_grid);

    m_empty = new QWidget(m_body);
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch();
    auto *emptyIcon = new PlainLabel(m_empty);
    emptyIcon->setObjectName(u"emptyBoxIcon"_s);
    setIconPixmap(*emptyIcon, KorvanIcon::upload, 36, Qt::gray);
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon);
    m_emptyText = boxText(kEmpty, m_empty, u"emptyBox"_s);
    m_emptyText->setMinimumHeight(0);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch();
    m_body->addWidget(m_empty);
    column->addWidget(m_body);
}

// The folder warning's colour depends on the background, so a new palette needs a new drawing.
// m_grid is null until buildBody creates it, which keeps a palette change during the earlier build
// steps from reaching render.
void SharedAttachmentsSection::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_grid)
        render();
}

// Sets every changing part of the card anew instead of patching single widgets, so it can be
// called after any change, and repeatedly. It must not depend on which change caused the call.
void SharedAttachmentsSection::render()
{
    const AttachmentsState &state = m_bloc->state();
    const std::vector<AttachmentModel> files = state.allFiles();
    const bool hasFiles = !files.empty();
    const int selected = int(state.selectedFiles.size());

    const bool hasFolder = m_exportFolder && !m_exportFolder->isEmpty();
    m_folderPath->setText(hasFolder ? *m_exportFolder : kNoFolder);
    // The theme's error colour is made for light pages: on a dark one it is paled until it reads.
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    m_folderPath->setStyleSheet(
        hasFolder ? QString()
                  : u"color: %1;"_s.arg(readableOn(theme.theme().scheme.error, theme.background(), 4.5).name()));

    // Only adding files is held back during an upload; the other buttons do not look at the
    // status.
    m_add->setEnabled(state.status != AttachmentsStatus::uploading);
    m_selectAll->setVisible(hasFiles);
    m_selectAll->setText(hasFiles && selected == int(files.size()) ? u"Deseleziona Tutto"_s : u"Seleziona Tutto"_s);
    if (state.status == AttachmentsStatus::uploading)
        m_status->setText(u"Caricamento file..."_s);
    else if (state.status == AttachmentsStatus::loading && hasFiles)
        m_status->setText(u"<i>Aggiornamento...</i>"_s);
    else
        m_status->clear();
    // Both follow the text just set, not the status, so label and spinner appear and vanish
    // together.
    m_status->setVisible(!m_status->text().isEmpty());
    m_statusSpinner->setVisible(!m_status->text().isEmpty());

    const bool anySelected = selected > 0;
    // Without a selection the row takes no room, not even the gap above it.
    m_selectionActions->setVisible(anySelected);
    m_delete->setVisible(anySelected);
    // Copying needs a saved record and a known customer as well as a selection; an empty id counts
    // as a missing one.
    m_copy->setVisible(anySelected && m_inputs.parentId && !m_inputs.parentId->isEmpty() && m_inputs.customerId &&
                       !m_inputs.customerId->isEmpty());
    m_download->setVisible(anySelected);
    m_download->setText(u"Scarica (%1)"_s.arg(selected));
    m_export->setVisible(anySelected);
    m_export->setText(u"Esporta (%1)"_s.arg(selected));

    // The first matching case wins, and files already known take precedence over loading and
    // failure. Loading with 4 files keeps the grid and only the status line tells of the update;
    // loading with none shows the spinner page. The initial status with a parent id also counts as
    // loading, so that the empty page does not flash up before the load begins.
    const bool parentGiven = m_inputs.parentId && !m_inputs.parentId->isEmpty();
    if (state.status == AttachmentsStatus::loading && !hasFiles)
        m_body->setCurrentWidget(m_placeholder);
    else if (state.status == AttachmentsStatus::initial && parentGiven)
        m_body->setCurrentWidget(m_placeholder);
    else if (state.status == AttachmentsStatus::failure && !hasFiles) {
        m_errorText->setText(state.error ? kLoadFailed + u'\n' + *state.error : kLoadFailed);
        // Index 1 is the error page, as ordered in buildBody.
        m_body->setCurrentIndex(1);
    } else if (hasFiles)
        m_body->setCurrentWidget(m_grid);
    else
        m_body->setCurrentWidget(m_empty);
    // The grid is given the files even while another page is in front, so it holds no stale
    // thumbnails, including when the list has become empty.
    m_grid->showFiles(files, state.selectedFiles);

    // render runs for many reasons during one failure, so an error is shown only when it differs
    // from the last one reported.
    if (state.status == AttachmentsStatus::failure && state.error && state.error != m_lastReportedError)
        SnackBar::show(this, *state.error, kSnackRed);
    // Any other status forgets the error. If a load fails with some message, redrawing stays
    // quiet; once a retry has passed through loading, the same message is shown again.
    m_lastReportedError = state.status == AttachmentsStatus::failure ? state.error : std::nullopt;
}

// Mirrors the page that render chose. The grid has no text of its own, so it gives an empty
// string.
QString SharedAttachmentsSection::bodyText() const
{
    if (m_body->currentWidget() == m_grid)
        return {};
    if (m_body->currentIndex() == 1)
        return m_errorText->text();
    if (m_body->currentWidget() == m_placeholder)
        return kLoading + u'\n' + kSyncing;
    return m_emptyText->text();
}

QString SharedAttachmentsSection::statusText() const
{
    return m_status->text();
}

QString SharedAttachmentsSection::exportFolderText() const
{
    return m_folderPath->text();
}

void SharedAttachmentsSection::setInputs(AttachmentsSectionInputs inputs)
{
    // Both comparisons must come before the move below, which overwrites the old inputs. A changed
    // label or quick save is stored without redrawing, because flowContext reads them at the next
    // click.
    const bool parentChanged = inputs.parentId != m_inputs.parentId;
    // Forms hand their inputs on at every change of their record; the card is drawn again only when what it
    // shows can differ.
    const bool shownChanged = parentChanged || inputs.customerId != m_inputs.customerId;
    m_inputs = std::move(inputs);
    if (shownChanged)
        render();
    if (parentChanged)
        syncParentId();
}

// Tells the holder of a parent id only when it is not empty and differs from the one the holder
// has, so repeated calls with the same id send nothing once the holder has taken it over. An id
// that becomes absent or empty is not passed on.
void SharedAttachmentsSection::syncParentId()
{
    if (m_inputs.parentId && !m_inputs.parentId->isEmpty() && m_bloc->state().parentId != m_inputs.parentId)
        launch(m_bloc->add(ParentEntitySavedEvent{.parentId = *m_inputs.parentId}));
}

void SharedAttachmentsSection::chooseFolder()
{
    // A cancelled choice gives nothing and leaves the current folder in place.
    if (std::optional<QString> folder = chooseExportFolder(flowContext())) {
        m_exportFolder = std::move(folder);
        render();
    }
}

// A snapshot for one flow: later inputs do not reach a flow that has started. The card is held by
// a QPointer, which turns null when the card is destroyed, while the shared pointer keeps the
// holder alive for as long as the flow needs it.
SectionFlowContext SharedAttachmentsSection::flowContext()
{
    return {.card = this,
            .bloc = m_bloc,
            .services = m_services,
            .label = m_inputs.label,
            .parentIdInput = m_inputs.parentId,
            .onQuickSave = m_inputs.onQuickSave,
            .customerId = m_inputs.customerId};
}

// Works on a copy of the file list, which is then moved into the viewer. The check for an empty
// list must come first, since clamp needs an upper bound not below 0.
void SharedAttachmentsSection::openFile(int index)
{
    std::vector<AttachmentModel> files = m_bloc->state().allFiles();
    if (files.empty())
        return;
    // A position outside the list opens the nearest file: with 3 files, 7 becomes 2 and -1 becomes
    // 0.
    const int start = std::clamp(index, 0, int(files.size()) - 1);
    auto *viewer =
        new AttachmentViewerScreen(std::move(files), start, viewerCallbacksOf(m_bloc), m_services, pageOf(this));
    deleteOnClose(viewer);
    viewer->showFullScreenPage();
    // Emitted after the page is shown, so a listener receives a viewer that is already set up.
    Q_EMIT viewerOpened(viewer);
}

} // namespace korvan
