/*
 * Draws one staff member as a clickable card: outline, round avatar, and the name below. The
 * constructor copies the name into the button's text, tooltip and accessible name, then freezes
 * the card at sizeHint(). Painting takes its rectangles from the same constants and the same bold
 * font as that size, so the three have to change together. Clicks, focus and the pressed state
 * come from QAbstractButton.
 */
#include "features/master_data/staff/ui/staff_selector_card.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/initial_avatar.h"
#include "core/widgets/plain_label.h"
#include "features/master_data/staff/ui/staff_avatar.h"

#include <QPainter>
#include <QPainterPath>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kPadding = 12;
constexpr int kNameGap = 8;
constexpr int kSidePadding = 6;
constexpr qreal kRadius = 12;

} // namespace

StaffSelectorCard::StaffSelectorCard(StaffMemberModel member, QWidget *parent)
    : QAbstractButton(parent), m_member(std::move(member))
{
    setObjectName(u"staffSelectorCard"_s);
    setText(m_member.name);
    setToolTip(plainToolTip(m_member.name));
    setAccessibleName(m_member.name);
    // A member without an id gets an empty string here, so the property is present on each card.
    setProperty("staffId", m_member.id.value_or(QString()));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
}

QFont StaffSelectorCard::nameFont() const
{
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

QSize StaffSelectorCard::sizeHint() const
{
    // For a bold font 20 pixels high: 12 + 48 + 8 + 20 + 12 = 100 pixels of height, beside the
    // fixed width of 100.
    return QSize(kWidth, kPadding + kAvatarSize + kNameGap + QFontMetrics(nameFont()).height() + kPadding);
}

QRect StaffSelectorCard::avatarRect() const
{
    // At width 100 the left edge is (100 - 48) / 2 = 26, which centres the avatar.
    return QRect((width() - kAvatarSize) / 2, kPadding, kAvatarSize, kAvatarSize);
}

void StaffSelectorCard::paintEvent(QPaintEvent *)
{
    // The theme in force when painted: a change of theme needs no restyling.
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // Half a pixel inward, so that a pen one pixel wide, centred on the path, stays inside the
    // widget and is not clipped.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    const bool lit = underMouse() || hasFocus() || isDown();
    painter.fillPath(outline, theme.surface());
    if (lit)
        painter.fillPath(outline, theme.roles().tint(theme.primary()));
    painter.setPen(QPen(lit ? theme.primary() : theme.theme().divider, lit ? 2 : 1));
    painter.drawPath(outline);
    paintInitialAvatar(painter, avatarRect(), staffInitial(m_member.name), theme.primary(),
                       theme.theme().scheme.onPrimary);
    const QFont bold = nameFont();
    const QFontMetrics metrics(bold);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: 59 + 1 + 8 puts the
    // name at row 68, with 100 - 12 = 88 pixels for its text.
    const QRect name(kSidePadding, avatarRect().bottom() + 1 + kNameGap, width() - 2 * kSidePadding, metrics.height());
    painter.setFont(bold);
    painter.setPen(theme.primaryText());
    painter.drawText(name, Qt::AlignHCenter | Qt::AlignVCenter,
                     metrics.elidedText(m_member.name, Qt::ElideRight, name.width()));
}

} // namespace korvan
