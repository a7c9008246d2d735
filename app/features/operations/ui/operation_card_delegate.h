#pragma once

#include "core/widgets/record_table_model.h"
#include "features/operations/models/operation_model.h"

#include <QColor>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <memory>

class QCheckBox;
class QListView;

namespace korvan {

// The colour of a state: its badge and the bar along a card's left edge.
[[nodiscard]] QColor operationStatusColour(OperationStatus status);
// A line as the list tags it: "Energy (Luce) ×2"; "Dettaglio" for a line of no type.
[[nodiscard]] QString operationDetailTagText(const OperationDetailModel &detail);

// One operation as the list shows it: the operation, whether it is selected and whether a selection is open.
struct OperationListRow
{
    std::optional<QString> id;
    OperationModel operation;
    bool selected = false;
    bool selectionMode = false;

    bool operator==(const OperationListRow &) const = default;
};

struct OperationCardLayout;

// Draws each operation of the list as its card: reference and day, customer and kind, the lines as tags
// wrapping over as many rows as the width needs, the member and the state, with a checkbox first while a
// selection is open. Laid out as a grid of cards at most 420 wide and exactly 185 high, 16 apart, or as a
// column of cards as high as their tags need. A click on a card is a tap, a click held for half a second a
// long press.
class OperationCardDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Shape { grid, column };
    static constexpr int kMaxGridWidth = 420;
    static constexpr int kGridHeight = 185;
    static constexpr int kGridGap = 16;
    static constexpr qint64 kLongPressMs = 500;

    // Kept on `view`, which shows `rows`; a grid view wraps its rows left to right.
    OperationCardDelegate(const RecordTableModel<OperationListRow> *rows, Shape shape, QListView *view);
    ~OperationCardDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The card of the row drawn in `rowRect`.
    [[nodiscard]] QRect cardRect(const QRect &rowRect, const QModelIndex &index) const;
    // The texts the card shows in its pieces of that name ("operationCardDetail": its line tags), in order.
    [[nodiscard]] QStringList texts(const QModelIndex &index, const QString &piece) const;
    // The room under the last card of a column.
    void setTail(int tail);

Q_SIGNALS:
    void tapped(const QModelIndex &index);
    void longPressed(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] OperationCardLayout layoutOf(const QModelIndex &index, int width) const;
    [[nodiscard]] int cardWidth(const QModelIndex &index) const;
    [[nodiscard]] QModelIndex cardAt(QPoint point) const;

    const RecordTableModel<OperationListRow> *m_rows;
    Shape m_shape;
    QListView *m_view;
    // Never shown: the checkbox is drawn as the program's style draws this one.
    std::unique_ptr<QCheckBox> m_checkLook;
    QPersistentModelIndex m_pressed;
    qint64 m_pressedAt = -1;
    int m_tail = 0;
};

} // namespace korvan
