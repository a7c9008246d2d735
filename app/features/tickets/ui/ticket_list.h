#pragma once

#include "features/tickets/models/ticket_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPropertyAnimation;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace korvan {

class TicketListCard;
class TicketListCubit;

// The held tickets as cards, a progress row while more pages may come, and the selection bar floating over
// the bottom while tickets are selected: close, "<n> selezionati", "Elimina", "Riconsegna" and, when the
// program has a shipping flow, "Spedisci".
class TicketList final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const TicketModel &)> openTicket;
        std::function<void(const ShippingDocumentModel &)> openDocument;
        // The shipping flow, given the selected tickets in selection order; without it there is no "Spedisci".
        std::function<void(std::vector<TicketModel>)> ship;
    };

    // Wider windows than this show checkboxes on the cards instead of avatars.
    static constexpr int kWideAbove = 800;

    TicketList(std::shared_ptr<TicketListCubit> cubit, Actions actions, QWidget *parent = nullptr);

    // Its position drives the loading of the next page.
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    [[nodiscard]] QList<TicketListCard *> cards() const;
    [[nodiscard]] QWidget *selectionBar() const { return m_bar; }
    [[nodiscard]] bool isSelectionBarShown() const { return m_barShown; }
    [[nodiscard]] QWidget *progressRow() const { return m_progress; }

    void render();
    void deleteSelected();
    void handBackSelected();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] bool isWide() const;
    [[nodiscard]] QPoint barPosition(bool shown) const;
    void buildSelectionBar();
    void placeSelectionBar(bool animate);

    std::shared_ptr<TicketListCubit> m_cubit;
    Actions m_actions;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_count = nullptr;
    QPropertyAnimation *m_slide = nullptr;
    bool m_barShown = false;
    bool m_wide = false;
};

} // namespace korvan
