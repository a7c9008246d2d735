#include "features/customers/ui/customer_row_delegate.h"

#include "core/widgets/korvan_icons.h"
#include "core/widgets/painted_buttons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyleOptionToolButton>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kIconSize = 18;
constexpr int kRightMargin = 4;
constexpr int kTextGap = 8;

QStyle *styleOf(const QWidget *view)
{
    return view ? view->style() : QApplication::style();
}

} // namespace

QStyleOptionToolButton CustomerRowDelegate::editButtonOption(const QRect &rowRect, const QWidget *view)
{
    QStyleOptionToolButton button = paintedToolButton(view, QIcon(), kIconSize, false);
    button.rect.moveTopLeft(QPoint(rowRect.right() - kRightMargin - button.rect.width() + 1,
                                   rowRect.top() + (rowRect.height() - button.rect.height()) / 2));
    return button;
}

std::vector<PaintedButton> CustomerRowDelegate::buttons(const QRect &rowRect, const QModelIndex &,
                                                        const QWidget *view) const
{
    return {
        PaintedButton{.rect = editButtonRect(rowRect, view), .toolTip = u"Modifica"_s, .name = u"customerRowEdit"_s}};
}

QRect CustomerRowDelegate::editButtonRect(const QRect &rowRect, const QWidget *view)
{
    return editButtonOption(rowRect, view).rect;
}

void CustomerRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    QStyle *style = styleOf(option.widget);
    QStyleOptionToolButton button = editButtonOption(option.rect, option.widget);
    // Each line of the text stops short of the button, cut with an ellipsis on a narrow list.
    const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &item, option.widget);
    const int room = std::max(0, button.rect.left() - kTextGap - textArea.left());
    // The delegate has already turned the line breaks into the separators the style lays out.
    QStringList lines = item.text.split(QChar::LineSeparator);
    for (QString &line : lines)
        line = item.fontMetrics.elidedText(line, Qt::ElideRight, room);
    item.text = lines.join(QChar::LineSeparator);
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, option.widget);

    button.icon = korvanIcon(KorvanIcon::edit, button.palette.color(QPalette::Text), kIconSize);
    drawPaintedToolButton(painter, button, option);
}

QSize CustomerRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // As wide as the button only: the list gives every row its own width, and the text is cut to what
    // is left beside the button. Measured with the ellipsis on every line, whose glyph may come from a
    // taller font, so that a cut line never pushes the second line out. Never lower than the button.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    item.text = item.text.split(QChar::LineSeparator).join(u"…"_s + QChar::LineSeparator) + u"…"_s;
    QSize size = styleOf(option.widget)->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), option.widget);
    const QSize button = editButtonRect(QRect(QPoint(0, 0), size), option.widget).size();
    size.setWidth(button.width() + 2 * kRightMargin);
    size.setHeight(std::max(size.height(), button.height()));
    return size;
}

void CustomerRowDelegate::buttonClicked(const QModelIndex &index, const PaintedButton &)
{
    Q_EMIT editRequested(index);
}

void CustomerRowDelegate::rowClicked(const QModelIndex &index, QPoint)
{
    Q_EMIT openRequested(index);
}

} // namespace korvan
