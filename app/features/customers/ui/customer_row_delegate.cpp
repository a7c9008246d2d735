#include "features/customers/ui/customer_row_delegate.h"

#include "core/widgets/korvan_icons.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QToolTip>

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
    QStyleOptionToolButton button;
    if (view)
        button.initFrom(view);
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    button.subControls = QStyle::SC_ToolButton;
    button.toolButtonStyle = Qt::ToolButtonIconOnly;
    button.iconSize = QSize(kIconSize, kIconSize);
    const QSize size = styleOf(view)->sizeFromContents(QStyle::CT_ToolButton, &button, button.iconSize, nullptr);
    button.rect = QRect(QPoint(rowRect.right() - kRightMargin - size.width() + 1,
                               rowRect.top() + (rowRect.height() - size.height()) / 2),
                        size);
    return button;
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
    if (option.state.testFlag(QStyle::State_MouseOver) && option.widget) {
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        const QWidget *surface = view ? view->viewport() : option.widget;
        if (button.rect.contains(surface->mapFromGlobal(QCursor::pos())))
            button.state |= QStyle::State_MouseOver;
    }
    // Drawn for no widget: the list's style sheet rules are the list's, not the button's.
    style->drawComplexControl(QStyle::CC_ToolButton, &button, painter, nullptr);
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

bool CustomerRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press || event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton
            && editButtonRect(option.rect, option.widget).contains(mouse->position().toPoint())) {
            // The button takes its click whole: the row under it is neither opened nor selected.
            if (event->type() == QEvent::MouseButtonRelease)
                Q_EMIT editRequested(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool CustomerRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && editButtonRect(option.rect, view).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), u"Modifica"_s, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace korvan
