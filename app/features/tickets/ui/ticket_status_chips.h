#pragma once

#include "features/tickets/models/ticket_enums.h"

#include <QWidget>

#include <optional>

class QPushButton;

namespace korvan {

// The sideways row of the list's filters: "Azzera filtri" while some filter is active, "Tutti", then one
// chip per status with its icon, the chosen one filled with its colour.
class TicketStatusChips final : public QWidget
{
    Q_OBJECT
public:
    explicit TicketStatusChips(QWidget *parent = nullptr);

    // Redraws only when the filter or the reset chip's presence changed.
    void showFilters(std::optional<TicketStatus> filter, bool activeFilters);
    [[nodiscard]] QPushButton *allChip() const { return m_all; }
    [[nodiscard]] QPushButton *resetChip() const { return m_reset; }
    [[nodiscard]] QPushButton *chipFor(TicketStatus status) const;

Q_SIGNALS:
    void statusChosen(TicketStatus status);
    // "Tutti" while a status is chosen, or the chosen status pressed again.
    void statusCleared();
    void resetAsked();

private:
    void restyle();

    QPushButton *m_reset = nullptr;
    QPushButton *m_all = nullptr;
    std::vector<std::pair<TicketStatus, QPushButton *>> m_statuses;
    std::optional<TicketStatus> m_filter;
    bool m_active = false;
    bool m_shownOnce = false;
};

} // namespace korvan
