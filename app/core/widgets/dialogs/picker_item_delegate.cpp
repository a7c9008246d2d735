/*
 * Paints picker rows that have a second line and leaves the others to the base class. paint and
 * sizeHint both decide by kSubtitleRole and must agree, or the second line would be drawn in a row
 * with no height for it. The title uses the font the model gives the item, the second line the
 * view's own font.
 */
#include "core/widgets/dialogs/picker_item_delegate.h"

#include "core/theme/korvan_theme_context.h"

#include <QApplication>
#include <QPainter>

namespace korvan {

void PickerItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString subtitle = index.data(kSubtitleRole).toString();
    if (subtitle.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // initStyleOption fills the copy with the item's text, icon and font. The text is then taken
    // out, so that the style does not draw it under the two lines painted below.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    item.text.clear();
    const QWidget *view = item.widget;
    QStyle *style = view ? view->style() : QApplication::style();
    // The tile, its selection and its icon as the style draws them; the two lines on top.
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, view);
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
    const KorvanThemeContext theme = KorvanThemeContext::of(view);
    const bool selected = item.state.testFlag(QStyle::State_Selected);
    // A theme may leave this colour unset; a selected row then keeps the normal text colours.
    const QColor selectedColour = theme.theme().listTile.selectedColor;
    const QColor title = selected && selectedColour.isValid() ? selectedColour : theme.primaryText();
    const QColor second = selected && selectedColour.isValid() ? selectedColour : theme.secondaryText();
    const int lineHeight = item.fontMetrics.height();
    // Centres the two lines as one block: in an area 40 high with lines of 16, the title starts 4
    // below the top and the second line at 20.
    const int top = area.top() + (area.height() - 2 * lineHeight) / 2;
    // The view paints its rows with one painter, so font and pen must be put back afterwards.
    painter->save();
    painter->setFont(item.font);
    painter->setPen(title);
    painter->drawText(QRect(area.left(), top, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      item.fontMetrics.elidedText(text, Qt::ElideRight, area.width()));
    // The second line in the list's own font: a title made bold leaves it regular.
    painter->setFont(option.font);
    painter->setPen(second);
    painter->drawText(QRect(area.left(), top + lineHeight, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(subtitle, Qt::ElideRight, area.width()));
    painter->restore();
}

// Adds one line of the view's font to the base height: 24 becomes 40 with a line of 16.
QSize PickerItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (!index.data(kSubtitleRole).toString().isEmpty())
        size.setHeight(size.height() + option.fontMetrics.height());
    return size;
}

} // namespace korvan
