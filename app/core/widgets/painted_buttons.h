#pragma once

#include <QRect>
#include <QString>

#include <optional>
#include <vector>

class QAbstractItemView;
class QEvent;
class QHelpEvent;
class QIcon;
class QPainter;
class QStyleOptionToolButton;
class QStyleOptionViewItem;
class QWidget;

namespace korvan {

// A button a list's delegate draws inside a row instead of placing a widget there: a list of 10,000
// rows costs no widget, yet each of its buttons shows the pointer over it, its tip, and takes its click
// whole as a real button would.
struct PaintedButton
{
    int action = 0; // what the delegate does when it is clicked
    QRect rect;     // where the row drawn at its rectangle has it, in the view's drawing area
    QString toolTip;
};

// The style's tool button showing `icon`, sized by the style and placed at the origin; raised, or flat
// until pointed at (`autoRaise`).
[[nodiscard]] QStyleOptionToolButton paintedToolButton(const QWidget *view, const QIcon &icon, int iconSize,
                                                       bool autoRaise);

// True while the pointer is over `rect` of the row the view is drawing under it.
[[nodiscard]] bool pointerIsOver(const QRect &rect, const QStyleOptionViewItem &row);

// Draws the tool button, pointed at or not, for no widget: the list's style sheet rules are the list's.
void drawPaintedToolButton(QPainter *painter, QStyleOptionToolButton button, const QStyleOptionViewItem &row);

// What a mouse event reaching a row's delegate does to the row's buttons.
struct ButtonHit
{
    bool taken = false;            // it fell on a button: the row is neither selected nor opened
    std::optional<int> clicked;    // the action of the button released on
};
[[nodiscard]] ButtonHit hitPaintedButtons(const QEvent *event, const std::vector<PaintedButton> &buttons);

// Shows the tip of the button under a tool tip event; false when no button is there.
bool showPaintedButtonTip(const QHelpEvent *event, QAbstractItemView *view, const std::vector<PaintedButton> &buttons);

} // namespace korvan
