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
    QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionToolButton button = editButtonOption(option.rect, option.widget);
    button.icon = korvanIcon(KorvanIcon::edit, button.palette.color(QPalette::Text), kIconSize);
    if (option.state.testFlag(QStyle::State_MouseOver) && option.widget) {
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        const QWidget *surface = view ? view->viewport() : option.widget;
        if (button.rect.contains(surface->mapFromGlobal(QCursor::pos())))
            button.state |= QStyle::State_MouseOver;
    }
    // Drawn for no widget: the list's style sheet rules are the list's, not the button's.
    styleOf(option.widget)->drawComplexControl(QStyle::CC_ToolButton, &button, painter, nullptr);
}

QSize CustomerRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Room for the button beside the text, and never a row lower than the button.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QSize button = editButtonRect(QRect(QPoint(0, 0), size), option.widget).size();
    size.rwidth() += button.width() + kRightMargin;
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
