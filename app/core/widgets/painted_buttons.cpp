/*
 * Measures, draws and hit-tests tool buttons that exist only as rectangles in a list's rows.
 * Clicks, tips and paintedButton each ask the delegate's buttons() for the row's list afresh, so
 * nothing is stored between events. Mouse events pass through hitPaintedButtons, whose answer
 * decides whether editorEvent calls buttonClicked, rowClicked or the base class. This works only
 * if the rectangles from buttons() match those drawn, in the viewport's coordinates.
 */
#include "core/widgets/painted_buttons.h"

#include "core/widgets/plain_label.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStyleOptionViewItem>
#include <QToolTip>

namespace korvan {

namespace {

QStyle *styleOf(const QWidget *view)
{
    return view ? view->style() : QApplication::style();
}

// The first match wins where rectangles overlap. The pointer leads into the caller's vector and is
// good only while that vector lives.
const PaintedButton *buttonAt(const std::vector<PaintedButton> &buttons, QPoint point)
{
    for (const PaintedButton &button : buttons)
        if (button.rect.contains(point))
            return &button;
    return nullptr;
}

} // namespace

QStyleOptionToolButton paintedToolButton(const QWidget *view, const QIcon &icon, int iconSize, bool autoRaise)
{
    QStyleOptionToolButton button;
    if (view)
        button.initFrom(view);
    // Replaces the state initFrom copied from the view, whose focus or hover would otherwise show
    // on the button.
    button.state = QStyle::State_Enabled | (autoRaise ? QStyle::State_AutoRaise : QStyle::State_Raised);
    button.subControls = QStyle::SC_ToolButton;
    button.toolButtonStyle = Qt::ToolButtonIconOnly;
    button.iconSize = QSize(iconSize, iconSize);
    button.icon = icon;
    // Measured last, as the style may read the fields set above.
    button.rect =
        QRect(QPoint(0, 0), styleOf(view)->sizeFromContents(QStyle::CT_ToolButton, &button, button.iconSize, nullptr));
    return button;
}

bool pointerIsOver(const QRect &rect, const QStyleOptionViewItem &row)
{
    if (!row.state.testFlag(QStyle::State_MouseOver) || !row.widget)
        return false;
    const auto *view = qobject_cast<const QAbstractItemView *>(row.widget);
    // Rows are painted in the viewport's coordinates, which differ from the view's own by its
    // frame and any header.
    const QWidget *surface = view ? view->viewport() : row.widget;
    return rect.contains(surface->mapFromGlobal(QCursor::pos()));
}

void drawPaintedToolButton(QPainter *painter, QStyleOptionToolButton button, const QStyleOptionViewItem &row)
{
    if (pointerIsOver(button.rect, row)) {
        button.state |= QStyle::State_MouseOver;
        // A flat button shows its frame while pointed at, as a real one does.
        if (button.state.testFlag(QStyle::State_AutoRaise))
            button.state |= QStyle::State_Raised;
    }
    styleOf(row.widget)->drawComplexControl(QStyle::CC_ToolButton, &button, painter, nullptr);
}

ButtonHit hitPaintedButtons(const QEvent *event, const std::vector<PaintedButton> &buttons)
{
    const QEvent::Type type = event->type();
    // Qt sends a double click in place of the second press, so it is treated as a press here;
    // otherwise it would go on to the row.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return {};
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return {};
    const PaintedButton *button = buttonAt(buttons, mouse->position().toPoint());
    if (!button)
        return {};
    // A press is taken without an action; only the release carries one.
    return ButtonHit{.taken = true,
                     .clicked = type == QEvent::MouseButtonRelease ? std::optional(button->action) : std::nullopt};
}

bool showPaintedButtonTip(const QHelpEvent *event, QAbstractItemView *view, const std::vector<PaintedButton> &buttons)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    const PaintedButton *button = buttonAt(buttons, event->pos());
    // A button without a tip answers false, so helpEvent falls back to the base class and the
    // row's own tip.
    if (!button || button->toolTip.isEmpty())
        return false;
    QToolTip::showText(event->globalPos(), plainToolTip(button->toolTip), view);
    return true;
}

QRect PaintedButtonsDelegate::paintedButton(const QModelIndex &index, const QString &name) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(parent());
    if (!view || !index.isValid())
        return {};
    for (const PaintedButton &button : buttons(view->visualRect(index), index, view))
        if (button.name == name)
            return button.rect;
    return {};
}

bool PaintedButtonsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                         const QModelIndex &index)
{
    const std::vector<PaintedButton> painted = buttons(option.rect, index, option.widget);
    const ButtonHit hit = hitPaintedButtons(event, painted);
    if (hit.clicked) {
        // The hit carries only the action number, so actions must differ within a row: each button
        // with that number is passed to buttonClicked.
        for (const PaintedButton &button : painted)
            if (button.action == *hit.clicked)
                buttonClicked(index, button);
    } else if (!hit.taken && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            rowClicked(index, mouse->position().toPoint());
    }
    // A taken event stops here, so the base class cannot toggle a check box lying under the
    // button.
    return hit.taken || QStyledItemDelegate::editorEvent(event, model, option, index);
}

// Empty rather than pure, so a delegate whose rows do nothing on a click need not override it.
void PaintedButtonsDelegate::rowClicked(const QModelIndex &, QPoint) {}

bool PaintedButtonsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    return showPaintedButtonTip(event, view, buttons(option.rect, index, view)) ||
           QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace korvan
