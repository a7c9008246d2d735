#pragma once

#include "features/tickets/ui/ticket_list.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace korvan {

class Clock;
class Debouncer;
class TicketListCubit;
class TicketStatusChips;

// "Assistenza & Riparazioni": the search (sent 400 ms after the last keystroke, or at once on Enter), the
// status chips, then the tickets, a progress wheel, the load's failure with "Riprova", or the empty view; the
// floating "Nuovo Ticket". It shows what the shared list holder holds and loads nothing by itself, except
// the next page when the scroll comes within 200 px of the end and a refresh on coming back from a new ticket.
class TicketListScreen final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchDelay{400};
    static constexpr int kNextPageWithin = 200;

    struct Actions
    {
        // Asks who starts the ticket, in a picker over the page that goes with it, and opens the new ticket's form;
        // false when nobody was chosen.
        std::function<bool(QWidget *page)> newTicket;
        TicketList::Actions list;
    };

    TicketListScreen(std::shared_ptr<TicketListCubit> cubit, std::shared_ptr<Clock> clock, Actions actions,
                     QWidget *parent = nullptr);
    ~TicketListScreen() override;

    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] TicketStatusChips *chips() const { return m_chips; }
    [[nodiscard]] TicketList *list() const { return m_list; }
    [[nodiscard]] QToolButton *resetFiltersAction() const { return m_resetAction; }
    [[nodiscard]] QPushButton *newTicketButton() const { return m_new; }
    // The body's page: "busy", "error", "list" or "empty".
    [[nodiscard]] QString bodyShown() const;
    [[nodiscard]] QLabel *emptyText() const { return m_emptyText; }
    [[nodiscard]] QLabel *errorText() const { return m_errorText; }

    void resetAllFilters();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildSearchRow();
    QWidget *buildFailureView();
    QWidget *buildEmptyView();
    void render();
    void sendSearch();
    void loadMoreNearEnd();

    std::shared_ptr<TicketListCubit> m_cubit;
    std::unique_ptr<Debouncer> m_debounce;
    Actions m_actions;
    QLineEdit *m_search = nullptr;
    TicketStatusChips *m_chips = nullptr;
    QToolButton *m_resetAction = nullptr;
    QStackedLayout *m_body = nullptr;
    TicketList *m_list = nullptr;
    QLabel *m_errorText = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyText = nullptr;
    QPushButton *m_emptyReset = nullptr;
    QPushButton *m_new = nullptr;
    std::optional<QString> m_lastSearchTerm;
    bool m_refreshOnReturn = false;
};

} // namespace korvan
