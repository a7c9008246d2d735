/*
 * Measures and paints the provider rows. The view asks sizeHint for a row's height and later calls
 * paint with the rectangle; both take the width from listWidth and run drawChips without a painter
 * to learn the height of the chips. The paddings, gaps and fonts appear in both methods and must
 * be changed together, or the content no longer fits the row.
 */
#include "features/master_data/providers/ui/provider_row_delegate.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "features/master_data/providers/ui/provider_role_chip.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace korvan {

namespace {

constexpr int kPadding = 16;
constexpr int kChipHeight = 22;
constexpr int kChipGap = 6;
constexpr int kArrowSize = 20;

// The list's own width: a row is as wide as the list shows it, whatever width it was last given.
int listWidth(const QStyleOptionViewItem &option)
{
    // The viewport's width leaves out a visible vertical scroll bar, which the view's own width
    // would include.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

// The theme gives fonts in pixels or in points; the chips are four fifths of the row's text either way.
QFont chipFont(QFont font)
{
    // pixelSize() is -1 for a font set in points. A 14 pixel font gives 11 (56 / 5, rounded down);
    // a 10 pixel one would give 8 and is raised to 9.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(9, font.pixelSize() * 4 / 5));
    else
        font.setPointSizeF(font.pointSizeF() * 0.8);
    return font;
}

// Draws the chips from the left edge of the area, on as few lines as fit; answers the height they took.
int drawChips(QPainter *painter, const QRect &area, const QList<ProviderRole> &roles, const QFont &font,
              const QColor &background = {})
{
    // With a null painter nothing is drawn and only the height is worked out, through the same
    // line breaks; the background is used only when painting.
    const QFontMetrics metrics(font);
    int x = area.left();
    int y = area.top();
    for (const ProviderRole role : roles) {
        const QString label = providerRoleLabel(role);
        const int width = metrics.horizontalAdvance(label) + 16;
        // With an area from 0 to 199 and chips 90 wide, the first stands at 0 and the second at
        // 96; the third would end at 282 and moves to 0 on the next line, 26 lower, for a height
        // of 48. The second test keeps a chip wider than the area on its line instead of leaving
        // an empty one above it.
        if (x + width > area.right() && x > area.left()) {
            x = area.left();
            y += kChipHeight + 4;
        }
        const QRectF chip(x, y, width, kChipHeight);
        if (painter) {
            QColor fill = providerRoleColor(role);
            fill.setAlphaF(0.18f);
            QPainterPath shape;
            shape.addRoundedRect(chip, kChipHeight / 2.0, kChipHeight / 2.0);
            painter->fillPath(shape, fill);
            painter->setPen(readableOn(providerRoleColor(role), background));
            painter->setFont(font);
            painter->drawText(chip, Qt::AlignCenter, label);
        }
        x += width + kChipGap;
    }
    // No roles answer 0, which sizeHint uses to leave out the gap above the chips.
    return roles.isEmpty() ? 0 : y - area.top() + kChipHeight;
}

} // namespace

void ProviderRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto provider = index.data().value<ProviderModel>();
    const KorvanThemeContext theme = KorvanThemeContext::of(option.widget);
    // The view shares one painter among the rows, so the pens and fonts set here are undone at the
    // end.
    painter->save();
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, theme.theme().hoverColor);
    // Filled after the hover colour, so a row both hovered and selected has the highlight on top.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, theme.theme().highlightColor);

    const QRect inner = option.rect.adjusted(kPadding, 8, -kPadding, -8);
    const QRect arrow(inner.right() - kArrowSize, inner.center().y() - kArrowSize / 2, kArrowSize, kArrowSize);
    painter->drawPixmap(arrow, korvanIconPixmap(KorvanIcon::chevronRight, kArrowSize, theme.secondaryText()));

    QFont nameFont = option.font;
    nameFont.setBold(true);
    nameFont.setStrikeOut(!provider.isActive);
    const QFontMetrics nameMetrics(nameFont);
    // Leaves out the arrow and a gap of 12: a row 400 wide has 400 - 32 - 32 = 336 for name and
    // chips, the same sum as in sizeHint.
    const QRect content = inner.adjusted(0, 0, -kArrowSize - 12, 0);
    // The 4 spare pixels keep a name that fits from being elided; a longer one is cut to the
    // content's width.
    const int nameWidth = std::min(nameMetrics.horizontalAdvance(provider.name) + 4, content.width());
    const bool wide = listWidth(option) > kWideWidth;
    const int chipsHeight = drawChips(nullptr, content, provider.roles, chipFont(option.font));
    const int nameTop = wide ? content.center().y() - nameMetrics.height() / 2 : content.top();
    const QRect nameRect(content.left(), nameTop, nameWidth, nameMetrics.height());
    painter->setFont(nameFont);
    painter->setPen(provider.isActive ? theme.primaryText() : QColor(Qt::gray));
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(provider.name, Qt::ElideRight, nameRect.width()));

    // In the narrow case the area has the content's full width, as in the measuring call above, so
    // the lines break at the same places.
    const QRect chipArea = wide ? QRect(nameRect.right() + 16, content.center().y() - chipsHeight / 2,
                                        content.right() - nameRect.right() - 16, chipsHeight)
                                : QRect(content.left(), nameRect.bottom() + 6, content.width(), chipsHeight);
    drawChips(painter, chipArea, provider.roles, chipFont(option.font), theme.background());

    painter->setPen(theme.theme().divider);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

QSize ProviderRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto provider = index.data().value<ProviderModel>();
    QFont nameFont = option.font;
    nameFont.setBold(true);
    const int nameHeight = QFontMetrics(nameFont).height();
    // The floor of 200 leaves at least 136 pixels for the content while the list is very narrow.
    const int width = std::max(listWidth(option), 200);
    // The height can be 0 because drawChips reads only the left, top and right edges.
    const QRect content(0, 0, width - 2 * kPadding - kArrowSize - 12, 0);
    const int chips = drawChips(nullptr, content, provider.roles, chipFont(option.font));
    const bool wide = width > kWideWidth;
    // With a name 20 high and chips of 48, a narrow row needs 20 + 6 + 48 = 74 and a wide one 48.
    const int body = wide ? std::max(nameHeight, chips) : nameHeight + (chips ? 6 + chips : 0);
    // The 16 are the 8 pixels that paint leaves above and below, so those rows become 90 and 64
    // high; a name of 20 without chips gives 36 and is raised to 56.
    return {width, std::max(56, body + 16)};
}

} // namespace korvan
