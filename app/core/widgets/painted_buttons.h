#pragma once

#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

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
    QString name; // how scripts driving the program name it, as a widget's object name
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
    bool taken = false;         // it fell on a button: the row is neither selected nor opened
    std::optional<int> clicked; // the action of the button released on
};
[[nodiscard]] ButtonHit hitPaintedButtons(const QEvent *event, const std::vector<PaintedButton> &buttons);

// Shows the tip of the button under a tool tip event; false when no button is there.
bool showPaintedButtonTip(const QHelpEvent *event, QAbstractItemView *view, const std::vector<PaintedButton> &buttons);

// A delegate drawing buttons in its rows: their clicks are taken whole — the row under them is neither
// selected nor opened — and their tips shown. Kept on the view it draws for (its parent).
class PaintedButtonsDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the view shows the button `name` of the row at `index`; empty when the row has none. Found by
    // name through Qt's meta-object by scripts that drive the program.
    Q_INVOKABLE [[nodiscard]] QRect paintedButton(const QModelIndex &index, const QString &name) const;

    // The buttons of the row drawn in `rowRect`.
    [[nodiscard]] virtual std::vector<PaintedButton> buttons(const QRect &rowRect, const QModelIndex &index,
                                                             const QWidget *view) const = 0;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // A button of the row was clicked; `button` is where it is drawn.
    virtual void buttonClicked(const QModelIndex &index, const PaintedButton &button) = 0;
    // A left click released on the row elsewhere than on its buttons.
    virtual void rowClicked(const QModelIndex &index, QPoint at);
};

} // namespace korvan
