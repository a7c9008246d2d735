/*
 * Paints a clickable card by hand and lays a badge, a title and a subtitle over it. The
 * constructor builds the labels once; restyle() then sets what depends on the theme or the font,
 * and runs again at each theme change. paintEvent() reads the theme for itself, together with the
 * focus, hover and pressed states. Mouse and keyboard both end in the button's ordinary click, and
 * nothing here acts on the entry's move or target.
 */
#include "features/master_data/hub/ui/master_data_hub_card.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/plain_label.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Opacity of the disc only; the icon on it is drawn in the full colour.
constexpr qreal kBadgeTint = 0.12;

// Works in device pixels so that the badge stays sharp on scaled screens. At a ratio of 1.5 the
// disc is 96 pixels wide, the icon 48 and the offset 24, and the label still shows it as 64 wide.
QPixmap badgePixmap(const QColor &colour, KorvanIcon icon, qreal pixelRatio)
{
    const int side = qRound(MasterDataHubCard::kBadgeDiameter * pixelRatio);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = colour;
    tint.setAlphaF(kBadgeTint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(QRectF(0, 0, side, side));
    const int iconSide = qRound(MasterDataHubCard::kIconSize * pixelRatio);
    const int offset = (side - iconSide) / 2;
    painter.drawPixmap(offset, offset, korvanIconPixmap(icon, iconSide, colour));
    painter.end();
    // Set after the painting: given earlier, the ratio would make the painter scale coordinates
    // that are already in device pixels.
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

} // namespace

MasterDataHubCard::MasterDataHubCard(const HubCardEntry &entry, QWidget *parent)
    : QAbstractButton(parent), m_entry(entry)
{
    setObjectName(u"hubCard_"_s + entry.key);
    setAccessibleName(entry.title);
    setFixedHeight(kHeight);
    // The width is left wholly to the surrounding layout, so a long text cannot widen the card.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes the card repaint when the mouse enters or leaves, which the hover layer in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    // This stretch and the one after the subtitle share the spare height, which centres the group
    // vertically.
    column->addStretch();
    m_badge = new PlainLabel(this);
    m_badge->setFixedSize(kBadgeDiameter, kBadgeDiameter);
    column->addWidget(m_badge, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    m_title = new PlainLabel(entry.title, this);
    m_title->setObjectName(u"hubCardTitle"_s);
    m_title->setAlignment(Qt::AlignCenter);
    // One line: a narrow card cuts the title rather than growing wider than its column.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_title);
    m_subtitle = new PlainLabel(entry.subtitle, this);
    m_subtitle->setObjectName(u"hubCardSubtitle"_s);
    m_subtitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_subtitle->setWordWrap(true);
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_subtitle);
    column->addStretch();
    // The card is one button: its labels leave every click to it, and take their colour from their own
    // text style rather than from the button's text role, which children of a button draw with.
    for (QLabel *label : {m_badge, m_title, m_subtitle}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setForegroundRole(QPalette::WindowText);
    }

    restyle();
    followKorvanTheme(*this, [this] { restyle(); });
}

void MasterDataHubCard::restyle()
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    m_badge->setPixmap(badgePixmap(m_entry.colour, m_entry.icon, devicePixelRatioF()));
    applyTextStyle(*m_title, tintedTextStyle(theme.theme().text.titleLarge, theme.primaryText(), true));
    // The style goes on before the height is measured, because fontMetrics() reads the font it
    // sets. A line spacing of 20 reserves 40 even for a one-line subtitle, so badges and titles
    // stay level from card to card.
    applyTextStyle(*m_subtitle, tintedTextStyle(theme.theme().text.bodyMedium, theme.secondaryText()));
    // At most two lines of the subtitle.
    m_subtitle->setFixedHeight(2 * m_subtitle->fontMetrics().lineSpacing());
    update();
}

void MasterDataHubCard::paintEvent(QPaintEvent *)
{
    const KorvanTheme &theme = KorvanThemeContext::of(this).theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-wide border on whole pixels: the left edge, centred on
    // 0.5, covers 0 to 1 instead of blurring across two columns or being clipped.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = theme.card.radius;
    // A theme without a valid divider colour falls back to the surface's text colour; focus
    // overrides either one and also thickens the line.
    QColor border = theme.divider.isValid() ? theme.divider : theme.scheme.onSurface;
    if (hasFocus())
        border = theme.scheme.primary;
    painter.setPen(QPen(border, hasFocus() ? 2 : 1));
    painter.setBrush(theme.card.color.isValid() ? theme.card.color : theme.scheme.surface);
    painter.drawRoundedRect(frame, radius, radius);
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        // Pressed takes precedence over hover, but borrows the hover colour when the theme has no
        // valid splash colour. The layer lies over the card's fill and beneath the labels, since
        // child widgets paint after their parent.
        painter.setBrush(isDown() && theme.splashColor.isValid() ? theme.splashColor : theme.hoverColor);
        painter.drawRoundedRect(frame, radius, radius);
    }
}

void MasterDataHubCard::keyPressEvent(QKeyEvent *event)
{
    // Enter opens the register like a click; the space bar already does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    // Other keys must reach the base class, which handles the space bar and the arrow keys.
    QAbstractButton::keyPressEvent(event);
}

} // namespace korvan
