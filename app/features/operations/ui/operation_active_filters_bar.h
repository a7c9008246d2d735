#pragma once

#include <QScrollArea>

#include <functional>

namespace korvan {

struct OperationListState;

// The row of chips of the filters in force, under the list's bar: "Azzera tutto", then the type or
// target category, the staff member, the period and the search, each with its own way out. A store
// filter and a lone sub-type have no chip; they still keep the row shown.
class OperationActiveFiltersBar final : public QScrollArea
{
    Q_OBJECT
public:
    struct Handlers
    {
        std::function<void()> clearAll;
        std::function<void()> clearType;
        std::function<void()> clearStaff;
        std::function<void()> clearRange;
        std::function<void()> clearSearch;
    };

    explicit OperationActiveFiltersBar(Handlers handlers, QWidget *parent = nullptr);

    void render(const OperationListState &state);

private:
    void addChip(const QString &name, const QString &text, const QPixmap &icon, const std::function<void()> &remove);

    Handlers m_handlers;
    QWidget *m_row = nullptr;
};

} // namespace korvan
