#pragma once

#include "core/widgets/record_table_model.h"
#include "features/tickets/ui/ticket_card_delegate.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractScrollArea;
class QLabel;
class QPropertyAnimation;
class QToolButton;

namespace korvan {

class CardListView;
class TicketListCubit;

// The held tickets as cards, a progress row while more pages may come, and the selection bar floating over
// the bottom while tickets are selected: close, "<n> selezionati", "Elimina", "Riconsegna" and, when the
// program has a shipping flow, "Spedisci". A tap on a card opens its ticket, or toggles it while some ticket
// is selected; a long press starts the selection. The list holds only the pages the user has scrolled to,
// 20 tickets each, each row changed in place by its ticket's id.
class TicketList final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const TicketModel &)> openTicket;
        // Given the list, for the page its sheets go with.
        std::function<void(QWidget *list, const ShippingDocumentModel &)> openDocument;
        // The shipping flow, given the list and the selected tickets in selection order; without it there is no
        // "Spedisci".
        std::function<void(QWidget *list, std::vector<TicketModel>)> ship;
    };

    // Wider windows than this show checkboxes on the cards instead of avatars.
    static constexpr int kWideAbove = 800;

    TicketList(std::shared_ptr<TicketListCubit> cubit, Actions actions, QWidget *parent = nullptr);

    // Its position drives the loading of the next page.
    [[nodiscard]] QAbstractScrollArea *scrollArea() const;
    [[nodiscard]] CardListView *view() const { return m_view; }
    [[nodiscard]] const RecordTableModel<TicketListRow> &rows() const { return *m_rows; }
    [[nodiscard]] TicketCardDelegate *cards() const { return m_cards; }
    [[nodiscard]] QWidget *selectionBar() const { return m_bar; }
    [[nodiscard]] bool isSelectionBarShown() const { return m_barShown; }
    // The progress row, while more pages may come.
    [[nodiscard]] QWidget *progressRow() const;

    void render();
    void deleteSelected();
    void handBackSelected();
    // What a tap and a long press on the card of a row do.
    void tap(int row);
    void longPress(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] bool isWide() const;
    [[nodiscard]] QPoint barPosition(bool shown) const;
    void buildSelectionBar();
    void placeSelectionBar(bool animate);
    void toggle(int row);

    std::shared_ptr<TicketListCubit> m_cubit;
    Actions m_actions;
    CardListView *m_view = nullptr;
    RecordTableModel<TicketListRow> *m_rows = nullptr;
    TicketCardDelegate *m_cards = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_count = nullptr;
    QPropertyAnimation *m_slide = nullptr;
    bool m_barShown = false;
    bool m_wide = false;
};

} // namespace korvan
