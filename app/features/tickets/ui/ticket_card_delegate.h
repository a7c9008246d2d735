#pragma once

#include "core/widgets/painted_buttons.h"
#include "core/widgets/record_table_model.h"
#include "features/tickets/models/ticket_model.h"

#include <QColor>
#include <QHash>
#include <QPersistentModelIndex>
#include <QTimer>

#include <memory>

class QCheckBox;
class QToolButton;
class QVariantAnimation;

namespace korvan {

// The blue of a selected ticket: its avatar and the tint of its card.
inline const QColor kTicketSelectedBlue(0x21, 0x96, 0xF3);

// One ticket as the list shows it: the ticket and whether it is selected.
struct TicketListRow
{
    std::optional<QString> id;
    TicketModel ticket;
    bool selected = false;

    bool operator==(const TicketListRow &) const = default;
};

// The texts of a ticket's card.
[[nodiscard]] QString ticketCardTitle(const TicketModel &ticket);
[[nodiscard]] QString ticketCardSubtitle(const TicketModel &ticket);
[[nodiscard]] QString ticketCardCreated(const TicketModel &ticket);
[[nodiscard]] QString ticketAvatarLetter(const TicketModel &ticket);

// Draws each ticket of the list as its card: the status strip, the selection control (a checkbox on a wide
// window, else the customer's initial, a check mark once selected), the customer, the document button and
// the status badge, the device and the day it was taken in. The controls are drawn and hit-tested here: the
// checkbox and the avatar toggle the ticket, the document button opens its transport document. A click
// elsewhere on the card is a tap; holding it 500 ms (or a right click) is a long press; Space toggles the
// current card and Enter taps it. An avatar whose ticket was just selected or unselected grows from nothing
// over 300 ms.
class TicketCardDelegate final : public PaintedButtonsDelegate
{
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;
    static constexpr int kAvatarSide = 40;
    static constexpr int kGrowMs = 300;

    // Kept on `view`, which shows `rows`.
    TicketCardDelegate(const RecordTableModel<TicketListRow> *rows, QAbstractItemView *view);
    ~TicketCardDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] std::vector<PaintedButton> buttons(const QRect &rowRect, const QModelIndex &index,
                                                     const QWidget *view) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The card of the row drawn in `rowRect`.
    [[nodiscard]] QRect cardRect(const QRect &rowRect, const QModelIndex &index) const;
    // Checkboxes on a wide window, avatars otherwise.
    void setWide(bool wide);
    [[nodiscard]] bool isWide() const { return m_wide; }
    // The room under the last card.
    void setTail(int tail);
    // The avatar's letter; empty while it shows the check mark or on a wide window.
    [[nodiscard]] QString avatarText(const QModelIndex &index) const;
    // Grows the avatar of the ticket from nothing, as its selection changed.
    void grow(const QString &id);
    // How far the ticket's avatar has grown, from 0 to 1.
    [[nodiscard]] qreal growth(const QString &id) const;

Q_SIGNALS:
    void tapped(const QModelIndex &index);
    void longPressed(const QModelIndex &index);
    void toggleRequested(const QModelIndex &index);
    void documentRequested(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void buttonClicked(const QModelIndex &index, const PaintedButton &button) override;

private:
    struct Layout;
    [[nodiscard]] Layout layoutOf(const QModelIndex &index, const QRect &rowRect, const QWidget *view) const;
    [[nodiscard]] int cardHeight(const QModelIndex &index, const QWidget *view) const;
    [[nodiscard]] int gapAbove(const QModelIndex &index) const;
    // The card under a point of the view's drawing area, when no drawn button is there.
    [[nodiscard]] QModelIndex cardAt(QPoint point) const;
    void updateRowOf(const QString &id);

    const RecordTableModel<TicketListRow> *m_rows;
    QAbstractItemView *m_view;
    // Never shown: the checkbox and the document button are drawn as the program's style draws these.
    std::unique_ptr<QCheckBox> m_checkLook;
    std::unique_ptr<QToolButton> m_documentLook;
    QHash<QString, QVariantAnimation *> m_growing;
    QTimer m_hold;
    QPersistentModelIndex m_pressed;
    bool m_wide = false;
    int m_tail = 0;
};

} // namespace korvan
