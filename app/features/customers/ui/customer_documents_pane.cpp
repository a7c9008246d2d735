/*
 * Shows the files of an AttachmentsBloc as cards and turns clicks into events for it. Control runs
 * in a circle: a card or button adds an event, the bloc's changed signal calls render(), and
 * render() picks one of three stacked pages and rebuilds the grid if the files or the selection
 * differ. The pane doesn't edit the list itself; m_shown and m_shownSelection record what the
 * current grid was built from. Cards paint themselves and report through two callbacks, while
 * fitCards() keeps their height in step with the pane's width.
 */
#include "features/customers/ui/customer_documents_pane.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/max_extent_grid.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/attachments.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include <qcoro/qcorotask.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kFileIconSize = 48;
constexpr int kCheckSize = 22;
constexpr int kPadding = 8;

// The icon of the file's kind, by its extension: a red PDF, a blue picture, otherwise a plain file.
QPixmap iconForExtension(const QString &extension, const QColor &plain)
{
    const QString lower = extension.toLower();
    if (lower == u"pdf"_s)
        return korvanIconPixmap(KorvanIcon::pictureAsPdf, kFileIconSize, kPdfRed);
    if (lower == u"jpg"_s || lower == u"jpeg"_s || lower == u"png"_s)
        return attachmentIconPixmap(AttachmentIcon::image, kFileIconSize, kImageBlue);
    return attachmentIconPixmap(AttachmentIcon::file, kFileIconSize, plain);
}

// One file: its kind's icon over its name, a check mark in the top-left corner while selected.
class DocumentCard final : public QWidget
{
public:
    // A card keeps the file and the selected flag it was built with; a new selection reaches the
    // screen through new cards from render().
    DocumentCard(AttachmentModel file, bool selected, std::function<void()> toggle, std::function<void()> open,
                 QWidget *parent)
        : QWidget(parent),
          m_file(std::move(file)),
          m_selected(selected),
          m_toggle(std::move(toggle)),
          m_open(std::move(open))
    {
        setObjectName(u"customerDocumentCard"_s);
        setCursor(Qt::PointingHandCursor);
        setToolTip(plainToolTip(m_file.fileName()));
        setProperty("selected", selected);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const KorvanThemeContext theme = KorvanThemeContext::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // One pixel in on each side: a pen 2 wide reaches 1 beyond the path and would be cut at
        // the widget's edge.
        const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(m_selected ? theme.primary() : theme.roles().mutedText, m_selected ? 2 : 1));
        painter.setBrush(m_selected ? theme.roles().tint(theme.primary()) : palette().color(QPalette::Base));
        painter.drawRoundedRect(frame, 10, 10);

        const QFontMetrics metrics = fontMetrics();
        const int nameHeight = metrics.height();
        // The icon is centred in what the name leaves free. In a card of 200 by 166 with a name 16
        // high, the area is 142 high, its centre is (99, 70) and the icon starts at (75, 46); the
        // name starts at 142, right under the area.
        const QRect iconArea(0, 0, width(), height() - nameHeight - kPadding);
        const QRect icon(iconArea.center().x() - kFileIconSize / 2, iconArea.center().y() - kFileIconSize / 2,
                         kFileIconSize, kFileIconSize);
        painter.drawPixmap(icon, iconForExtension(m_file.extension, theme.roles().mutedText));

        const QRect name(kPadding, height() - nameHeight - kPadding, width() - 2 * kPadding, nameHeight);
        painter.setPen(theme.primaryText());
        painter.drawText(name, Qt::AlignCenter, metrics.elidedText(m_file.fileName(), Qt::ElideRight, name.width()));
        if (m_selected)
            painter.drawPixmap(QRect(kPadding, kPadding, kCheckSize, kCheckSize),
                               korvanIconPixmap(KorvanIcon::check, kCheckSize, theme.primary()));
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_toggle();
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // Qt sends a press and a release before the double click, so a selection toggle has
        // already been asked for when the file opens.
        if (event->button() == Qt::LeftButton)
            m_open();
    }

private:
    AttachmentModel m_file;
    bool m_selected = false;
    std::function<void()> m_toggle;
    std::function<void()> m_open;
};

} // namespace

CustomerDocumentsPane::CustomerDocumentsPane(std::shared_ptr<AttachmentsBloc> files, AttachmentServices services,
                                             QWidget *parent)
    : QWidget(parent), m_files(std::move(files)), m_services(std::move(services))
{
    setObjectName(u"customerDocuments"_s);
    auto *column = new QVBoxLayout(this);
    auto *heading = new PlainLabel(u"DOCUMENTI"_s, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);

    // The buttons wrap under one another when the pane is too narrow for them side by side.
    auto *buttonRow = new QWidget(this);
    auto *buttons = new FlowLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_upload = new QPushButton(u"CARICA FILE"_s, this);
    m_upload->setObjectName(u"customerUploadFile"_s);
    m_delete = new QPushButton(u"ELIMINA FILE"_s, this);
    m_delete->setObjectName(u"customerDeleteFiles"_s);
    m_qr = new QPushButton(u"GENERA QR"_s, this);
    m_qr->setObjectName(u"customerQr"_s);
    for (QPushButton *button : {m_upload, m_delete, m_qr})
        buttons->addWidget(button);
    column->addWidget(buttonRow);
    connect(m_upload, &QPushButton::clicked, this, [this] { upload(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { launch(m_files->add(DeleteAttachmentsEvent{})); });

    // The order of the pages matters: spinner 0, empty label 1, scroll area 2, and render()
    // reaches the last by its index.
    m_body = new QStackedWidget(this);
    m_loading = centredProgressSpinner(32, m_body);
    m_loading->setObjectName(u"customerDocumentsLoading"_s);
    m_body->addWidget(m_loading);
    m_empty = new PlainLabel(u"Nessun documento presente"_s, m_body);
    m_empty->setObjectName(u"customerDocumentsEmpty"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_body->addWidget(m_empty);
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(u"customerDocumentsScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An empty grid from the start, so fitCards() and cards() have one to work on before files
    // arrive. Its first height is int(200 / 1.2) = 166.
    m_grid = new MaxExtentGrid(kMaxCardWidth, int(kMaxCardWidth / kCardAspect), kSpacing);
    scroll->setWidget(m_grid);
    m_body->addWidget(scroll);
    column->addWidget(m_body, 1);

    connect(m_files.get(), &StateHolder::changed, this, [this] { render(); });
    // The bloc is shared and may already hold files, while its signal tells only of later changes.
    render();
}

std::vector<QWidget *> CustomerDocumentsPane::cards() const
{
    const QList<QWidget *> found =
        m_grid->findChildren<QWidget *>(u"customerDocumentCard"_s, Qt::FindDirectChildrenOnly);
    std::vector<QWidget *> inOrder(found.begin(), found.end());
    // Sorted by row, then by place in the row: a card at x 216, y 0 comes before one at x 0, y
    // 182. The positions are the layout's, so the order holds once the grid has been laid out.
    std::sort(inOrder.begin(), inOrder.end(),
              [](QWidget *a, QWidget *b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
    return inOrder;
}

void CustomerDocumentsPane::render()
{
    const AttachmentsState &state = m_files->state();
    // Set before the early returns below, so the button follows the selection on whichever page is
    // up.
    m_delete->setEnabled(!state.selectedFiles.empty());
    const std::vector<AttachmentModel> files = state.allFiles();
    if (state.status == AttachmentsStatus::loading) {
        m_body->setCurrentWidget(m_loading);
        return;
    }
    if (files.empty()) {
        m_body->setCurrentWidget(m_empty);
        return;
    }
    m_body->setCurrentIndex(2);
    // The spinner and the empty label leave m_shown alone, so it still describes m_grid, and the
    // same files coming back need no new cards. Before the first list m_shown is empty, so that
    // list gets its grid built.
    if (files == m_shown && state.selectedFiles == m_shownSelection)
        return;
    m_shown = files;
    m_shownSelection = state.selectedFiles;
    // The grid is built again: a customer has a handful of documents, and every card is painted.
    auto *scroll = static_cast<QScrollArea *>(m_body->widget(2));
    // setWidget() puts the bar back to 0, so the value is taken before the swap and set again
    // after the new cards have their size.
    const int keptScroll = scroll->verticalScrollBar()->value();
    m_grid = new MaxExtentGrid(kMaxCardWidth, int(kMaxCardWidth / kCardAspect), kSpacing);
    for (const AttachmentModel &file : files) {
        const bool selected =
            std::find(state.selectedFiles.begin(), state.selectedFiles.end(), file) != state.selectedFiles.end();
        // The callbacks hold their own copy of file, as the cards outlive the local list.
        m_grid->addItem(new DocumentCard(
            file, selected, [this, file] { launch(m_files->add(ToggleAttachmentSelectionEvent{file})); },
            [this, file] { open(file); }, m_grid));
    }
    // A card's own click rebuilds the grid (a selection): the old cards go once that click has returned,
    // hidden meanwhile, and with the pane should it go first.
    QWidget *const shownBefore = scroll->takeWidget();
    // takeWidget() leaves the old grid without a parent, and setParent() hides it. Had it stayed
    // in the scroll area, setWidget() would delete it at once, along with the card whose handler
    // is still running.
    shownBefore->setParent(this);
    shownBefore->deleteLater();
    scroll->setWidget(m_grid);
    fitCards();
    scroll->verticalScrollBar()->setValue(keptScroll);
}

void CustomerDocumentsPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout has placed the children by now, so m_body already has its new width.
    fitCards();
}

// Cards keep their width-to-height ratio however many fit in a row.
void CustomerDocumentsPane::fitCards()
{
    const int width = m_body->width();
    const int columns = MaxExtentGrid::columnsFor(width, kMaxCardWidth, kSpacing);
    // Whole pixels: 3 columns in a width of 600 give (600 - 2 * 16) / 3 = 189, and int(189 / 1.2)
    // = 157 for the height. The division needs at least one column; the floors of 1 and 80 keep a
    // very narrow pane from giving cards no size or a negative one.
    const int cardWidth = std::max(1, (width - (columns - 1) * kSpacing) / columns);
    m_grid->setItemExtent(kMaxCardWidth, std::max(80, int(cardWidth / kCardAspect)));
}

void CustomerDocumentsPane::upload()
{
    if (!m_services.dialogs.pickFiles)
        return;
    std::vector<PickedFile> picked = m_services.dialogs.pickFiles(this);
    if (picked.empty())
        return;
    // A missing callback, no value and an empty string all count as no company, and nothing is
    // uploaded without one.
    const std::optional<QString> companyId = m_services.companyId ? m_services.companyId() : std::nullopt;
    if (!companyId || companyId->isEmpty()) {
        SnackBar::show(this, u"Nessuna azienda nella sessione"_s, kSnackRed);
        return;
    }
    // The picker may return several files, and the first is sent. picked isn't empty here, so this
    // can't add a blank entry.
    picked.resize(1);
    launch(m_files->add(UploadAttachmentsEvent{.files = std::move(picked), .companyId = *companyId}));
}

void CustomerDocumentsPane::open(const AttachmentModel &file)
{
    QDialog *viewer = nullptr;
    // Whatever isn't a PDF goes to the image viewer, and a missing path is passed on as an empty
    // string.
    if (file.isPdf())
        viewer = new PdfViewerWidget(file.storagePath.value_or(QString()), m_services, this);
    else
        viewer = new ImageViewerWidget(file.effectiveStoragePath().value_or(QString()), m_services, this);
    viewer->setObjectName(u"customerDocumentViewer"_s);
    deleteOnClose(viewer);
    // At least 80% of the window's height: 800 in a window of 1000, while a viewer that is already
    // taller keeps its own.
    const QWidget *screen = window();
    viewer->resize(viewer->width(), std::max(viewer->height(), int(screen->height() * 0.8)));
    viewer->open();
}

} // namespace korvan
