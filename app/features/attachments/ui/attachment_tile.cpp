/*
 * Draws a single file as a picture over its name and turns mouse releases into signals.
 * setAttachment stores the file and, when its content differs, drops the old picture and marks the
 * tile as not yet loaded; the next paint then starts load, whose result comes back through update.
 * A generation counter ties a running load to the file it was started for. The encoded thumbnail
 * is kept beside the scaled pixmap, so a resize can rebuild the pixmap without fetching again.
 */
#include "features/attachments/ui/attachment_tile.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/attachments/export/pdf_pages.h"
#include "features/attachments/ui/attachment_icons.h"
#include "features/attachments/ui/thumbnail_loader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Strip kept for the name below the picture. placeSpinner and paintEvent both subtract it from the
// height, so the spinner and the picture share the same centre.
constexpr int kNameHeight = 36;
constexpr int kSpinnerSize = 24;
constexpr int kMarkSize = 22;
constexpr int kBadgeHeight = 18;
constexpr int kBadgeGlyph = 12;

// The name in at most two lines, the second cut with an ellipsis.
void drawName(QPainter &painter, const QRect &box, const QString &name)
{
    const QFontMetrics metrics(painter.font());
    QTextLayout layout(name, painter.font());
    layout.beginLayout();
    QStringList lines;
    for (int line = 0; line < 2; ++line) {
        QTextLine text = layout.createLine();
        if (!text.isValid())
            break;
        text.setLineWidth(box.width());
        // The second line is given the whole rest of the name, not just the part the layout fitted
        // on it; otherwise the text would already fit and no ellipsis would show that something
        // was cut.
        lines << (line == 1 ? metrics.elidedText(name.mid(text.textStart()), Qt::ElideRight, box.width())
                            : name.mid(text.textStart(), text.textLength()));
    }
    layout.endLayout();
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, lines.join(u'\n'));
}

// Sized to its glyph and text, its left edge at the given point.
void drawBadge(QPainter &painter, QPoint at, const TileBadge &badge)
{
    // The glyph takes 12 pixels plus a 3 pixel gap, and the text has 6 pixels of padding at either
    // end: a 20 pixel text with a glyph makes a box 15 + 20 + 12 = 47 wide.
    const int glyph = badge.icon ? kBadgeGlyph + 3 : 0;
    const int textWidth = painter.fontMetrics().horizontalAdvance(badge.text);
    const QRect box(at, QSize(glyph + textWidth + 12, kBadgeHeight));
    painter.setPen(Qt::NoPen);
    painter.setBrush(badge.colour);
    painter.drawRoundedRect(box, 4, 4);
    if (badge.icon)
        painter.drawPixmap(box.left() + 6, box.top() + (kBadgeHeight - kBadgeGlyph) / 2,
                           korvanIconPixmap(*badge.icon, kBadgeGlyph, Qt::white));
    // The box was filled with no pen, and text is drawn with the pen, so it has to be set again
    // here.
    painter.setPen(Qt::white);
    painter.drawText(box.adjusted(6 + glyph, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, badge.text);
}

} // namespace

AttachmentTile::AttachmentTile(AttachmentServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(u"attachmentTile"_s);
    setCursor(Qt::PointingHandCursor);
}

// Compares what decides the picture. The name is left out, so a rename or a change of selection
// repaints the tile without a new fetch.
bool AttachmentTile::sameContent(const AttachmentModel &a, const AttachmentModel &b)
{
    return a.id == b.id && a.thumbnailPath == b.thumbnailPath && a.storagePath == b.storagePath &&
           a.localBytes == b.localBytes;
}

void AttachmentTile::setAttachment(const AttachmentModel &attachment, bool selected)
{
    const bool reload = !m_hasAttachment || !sameContent(m_attachment, attachment);
    m_attachment = attachment;
    m_hasAttachment = true;
    m_selected = selected;
    if (reload) {
        // A load still running for the former file finds another number when it resumes and drops
        // its result.
        ++m_generation;
        m_picture = {};
        m_encoded.clear();
        m_loading = true;
        m_loadStarted = false;
        startSpinner();
    }
    setToolTip(plainToolTip(attachment.fileName()));
    update();
}

// Red for a PDF, in the accent colour otherwise, at the middle of the picture while it loads.
void AttachmentTile::startSpinner()
{
    delete m_spinner;
    m_spinner = isPdfExtension(m_attachment.extension) ? new ProgressSpinner(kSpinnerSize, kPdfRed, this)
                                                       : new ProgressSpinner(kSpinnerSize, this);
    m_spinner->setObjectName(u"tileSpinner"_s);
    // Clicks on the spinner fall through to the tile, so a file can be opened or selected while it
    // loads.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeSpinner();
    m_spinner->show();
}

// Centres the spinner in the picture area: a tile of 120 by 156 puts it at x (120 - 24) / 2 = 48
// and y (156 - 36 - 24) / 2 = 48. A resize may come before the first file, when there is no
// spinner yet.
void AttachmentTile::placeSpinner()
{
    if (m_spinner)
        m_spinner->move((width() - kSpinnerSize) / 2, (height() - kNameHeight - kSpinnerSize) / 2);
}

void AttachmentTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSpinner();
}

QRect AttachmentTile::markRect() const
{
    return {width() - kMarkSize - 6, 6, kMarkSize, kMarkSize};
}

QCoro::Task<> AttachmentTile::load()
{
    const quint64 generation = m_generation;
    QPointer<AttachmentTile> self(this);
    std::optional<QByteArray> bytes = co_await loadThumbnail(m_attachment, m_services);
    // The tile may have been destroyed during the wait, so self is tested before the member
    // m_generation is read.
    if (!self || generation != m_generation)
        co_return;
    if (bytes)
        m_encoded = *bytes;
    // Reached with or without bytes: when none came, m_encoded stays empty and the paint falls
    // back to the file type's icon.
    m_loading = false;
    m_spinner->hide();
    update();
    Q_EMIT loaded();
}

// Fills the size without distortion and cuts the overflow evenly. At a pixel ratio of 1, a 400 by
// 200 thumbnail for a 100 by 100 area is scaled to 200 by 100 and cut from x = 50.
const QPixmap &AttachmentTile::coverFor(QSize size)
{
    // The cached picture is compared in device pixels, so moving to a screen with another pixel
    // ratio rebuilds it just as a resize does.
    const QSize pixels = size * devicePixelRatioF();
    if (m_picture.size() == pixels)
        return m_picture;
    // Made once per tile size from the small encoded thumbnail: painting never scales, and a tile holds one
    // picture of its own size rather than the thumbnail's.
    QImage image = QImage::fromData(m_encoded);
    image = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    image = image.copy((image.width() - pixels.width()) / 2, (image.height() - pixels.height()) / 2, pixels.width(),
                       pixels.height());
    m_picture = QPixmap::fromImage(image);
    m_picture.setDevicePixelRatio(devicePixelRatioF());
    return m_picture;
}

void AttachmentTile::paintEvent(QPaintEvent *)
{
    if (m_hasAttachment && !m_loadStarted) {
        // Set before the launch, so repaints that come while the thumbnail is on its way do not
        // start a second load.
        m_loadStarted = true;
        launch(load());
    }
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect picture(0, 0, width(), height() - kNameHeight);
    const bool pdf = isPdfExtension(m_attachment.extension);

    // The rounded clip applies to the picture alone; restore lifts it before the border, badges
    // and name are drawn.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(picture, 8, 8);
    painter.setClipPath(clip);
    painter.fillRect(picture, theme.theme().scheme.surfaceContainerHighest);
    if (hasPicture()) {
        painter.drawPixmap(picture.topLeft(), coverFor(picture.size()));
    } else if (!m_loading) {
        const int side = 48;
        painter.drawPixmap(picture.center() - QPoint(side / 2, side / 2),
                           pdf ? korvanIconPixmap(KorvanIcon::pictureAsPdf, side, kPdfRed)
                               : attachmentIconPixmap(AttachmentIcon::image, side, kImageBlue));
    }
    painter.restore();

    painter.setPen(m_selected ? QPen(theme.primary(), 3) : QPen(theme.theme().divider, 1));
    painter.setBrush(Qt::NoBrush);
    // The half pixel inset puts a one pixel line on whole pixels, which keeps it sharp under
    // antialiasing.
    painter.drawRoundedRect(QRectF(picture).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    QFont small = font();
    small.setPixelSize(11);
    small.setBold(true);
    painter.setFont(small);
    for (const TileBadge &badge : badges())
        drawBadge(painter, badge.text == kDraftBadge ? QPoint(6, 6) : QPoint(6, picture.bottom() - 24), badge);

    const QRect mark = markRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_selected ? theme.primary() : QColor(255, 255, 255, 190));
    painter.drawEllipse(mark);
    if (m_selected) {
        painter.setPen(QPen(Qt::white, 2));
        painter.drawPolyline(QPolygonF(
            {mark.topLeft() + QPointF(6, 11), mark.topLeft() + QPointF(10, 15), mark.topLeft() + QPointF(16, 7)}));
    }

    QFont nameFont = font();
    nameFont.setPixelSize(12);
    painter.setFont(nameFont);
    painter.setPen(theme.primaryText());
    drawName(painter, QRect(2, picture.bottom() + 4, width() - 4, kNameHeight - 4), m_attachment.name);
}

std::vector<TileBadge> AttachmentTile::badges() const
{
    std::vector<TileBadge> shown;
    if (m_attachment.isLocal())
        shown.push_back({.text = kDraftBadge, .colour = kDraftOrange, .icon = std::nullopt});
    // Without a picture the tile already shows the large PDF icon, so the badge would say the same
    // thing twice.
    if (isPdfExtension(m_attachment.extension) && hasPicture())
        shown.push_back({.text = kPdfBadge, .colour = kPdfRed, .icon = KorvanIcon::pictureAsPdf});
    return shown;
}

void AttachmentTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed.start();
}

void AttachmentTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the tile cancels the click: neither signal is sent.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The length of the press is judged on release. With a limit of 500 ms, 600 ms in the middle
    // of the picture toggles the selection and 200 ms opens the file; on the check mark even a
    // short press toggles.
    const bool longPress = m_pressed.isValid() && m_pressed.elapsed() >= kLongPressMs;
    m_pressed.invalidate();
    if (longPress || markRect().contains(event->position().toPoint()))
        Q_EMIT toggled();
    else
        Q_EMIT opened();
}

} // namespace korvan
