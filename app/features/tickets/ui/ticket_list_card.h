#pragma once

#include "features/tickets/models/ticket_model.h"

#include <QFrame>
#include <QTimer>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QToolButton;

namespace korvan {

// One ticket of the list: the status strip, the selection control (a checkbox on a wide window, else the
// customer's initial, a check mark once selected), the customer, the device and the status badge. A tap
// opens the ticket, or toggles it while some ticket is selected; a long press (or a right click) starts the
// selection.
// A card is a widget, not a painted row, because it holds live controls: the checkbox takes focus and the
// keyboard, the avatar grows over 300 ms when the selection changes, the document button is its own target.
// The list holds only the pages the user has scrolled to, 20 tickets each.
class TicketListCard final : public QFrame
{
    Q_OBJECT
public:
    struct Look
    {
        bool selected = false;
        bool selectionMode = false;
        bool wide = false;
        // The ticket's selection differs from the card this one replaces: the avatar's change is animated.
        bool selectionChanged = false;
    };
    struct Actions
    {
        std::function<void()> toggle;
        std::function<void()> open;
        // Only offered when the ticket's transport document has files.
        std::function<void()> openDocument;
    };

    static constexpr int kLongPressMs = 500;

    TicketListCard(TicketModel ticket, Look look, Actions actions, QWidget *parent = nullptr);

    [[nodiscard]] const TicketModel &ticket() const { return m_ticket; }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString subtitleText() const;
    [[nodiscard]] QString createdText() const;
    // The avatar's letter; empty while it shows the check mark or on a wide window.
    [[nodiscard]] QString avatarText() const;
    [[nodiscard]] bool isSelected() const { return m_look.selected; }
    [[nodiscard]] QCheckBox *checkBox() const { return m_check; }
    [[nodiscard]] QAbstractButton *avatar() const { return m_avatar; }
    [[nodiscard]] QToolButton *documentButton() const { return m_document; }

    void tap();
    void longPress();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void toggle();
    [[nodiscard]] QString avatarLetter() const;

    TicketModel m_ticket;
    Look m_look;
    Actions m_actions;
    QCheckBox *m_check = nullptr;
    QAbstractButton *m_avatar = nullptr;
    QToolButton *m_document = nullptr;
    QTimer m_hold;
    bool m_held = false;
};

} // namespace korvan
