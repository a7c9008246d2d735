#pragma once

#include "core/blocs/cubit.h"
#include "core/data/app_exception.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvan {

enum class ListStatus { initial, loading, ready, error };

// What a list screen draws: the rows in their order, the load's outcome and the row the user picked.
// R is a record with `std::optional<QString> id` and operator==.
template<typename R>
struct ListState
{
    ListStatus status = ListStatus::initial;
    std::vector<R> rows;
    // The failure of the last load, as errorText gives it; empty unless status is error.
    QString error;
    std::optional<QString> selectedId;

    [[nodiscard]] const R *find(const QString &id) const
    {
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const R &row) { return row.id == id; });
        return found == rows.end() ? nullptr : &*found;
    }
    [[nodiscard]] const R *selected() const { return selectedId ? find(*selectedId) : nullptr; }

    bool operator==(const ListState &) const = default;
};

enum class RowChangeKind { insert, update, remove };

// One event of a change stream: an inserted or updated record, or the id of a removed one.
template<typename R>
struct RowChange
{
    RowChangeKind kind = RowChangeKind::update;
    std::optional<R> record;
    QString id;

    [[nodiscard]] static RowChange upserted(RowChangeKind kind, R record)
    {
        QString id = record.id.value_or(QString());
        return RowChange{kind, std::move(record), std::move(id)};
    }
    [[nodiscard]] static RowChange removed(QString id)
    {
        return RowChange{RowChangeKind::remove, std::nullopt, std::move(id)};
    }
};

// The state holder of every register list. The feature hands it the loader (usually a repository call)
// and, if the list has an order, the comparison that keeps a merged row in its place.
//
// load() shows the loading state; reload() keeps the rows on screen while it asks again, so a refresh
// does not flash. Each load takes a generation number: an answer that arrives after a newer load was
// started is dropped, whichever finishes first. A change merged while a load is waiting is replaced
// by that load's answer, which was read after it. A failed load keeps the rows it had.
// The selection is an id: it survives reloads and merges while its row is still there.
template<typename R>
class ListCubit : public Cubit<ListState<R>>
{
public:
    using State = ListState<R>;
    using Loader = std::function<QCoro::Task<std::vector<R>>()>;
    using Order = std::function<bool(const R &, const R &)>;

    explicit ListCubit(Loader loader, Order order = {}, QObject *parent = nullptr)
        : Cubit<State>(State{}, parent), m_loader(std::move(loader)), m_order(std::move(order))
    {
    }

    QCoro::Task<> load() { return fetch(true); }
    QCoro::Task<> reload() { return fetch(false); }

    void select(std::optional<QString> id)
    {
        State next = this->state();
        next.selectedId = std::move(id);
        if (next.selectedId && !next.find(*next.selectedId))
            next.selectedId.reset();
        this->emitState(std::move(next));
    }

    // Merges one event of a change stream without asking the backend again. An update of an unknown row
    // inserts it (the insert may have been missed) and an insert of a known row replaces it.
    void applyChange(const RowChange<R> &change)
    {
        State next = this->state();
        const auto found =
            std::find_if(next.rows.begin(), next.rows.end(), [&](const R &row) { return row.id == change.id; });
        if (change.kind == RowChangeKind::remove) {
            if (found == next.rows.end())
                return;
            next.rows.erase(found);
        } else if (!change.record) {
            return;
        } else if (found != next.rows.end()) {
            *found = *change.record;
        } else {
            next.rows.push_back(*change.record);
        }
        arrange(next);
        this->emitState(std::move(next));
    }

    // Forgets the rows, as after a sign-out: back to the initial state, and an answer still on its way
    // is dropped like that of an older load.
    void clear()
    {
        ++m_generation;
        this->emitState(State{});
    }

    // The number of the newest load; tests and screens can tell whether a load is still the current one.
    [[nodiscard]] quint64 generation() const { return m_generation; }

private:
    QCoro::Task<> fetch(bool showLoading)
    {
        const HolderGuard alive = this->guard();
        const quint64 mine = ++m_generation;
        if (showLoading) {
            State loading = this->state();
            loading.status = ListStatus::loading;
            loading.error.clear();
            this->emitState(std::move(loading));
        }
        std::optional<std::vector<R>> rows;
        QString failure;
        try {
            rows = co_await m_loader();
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
        if (!alive || mine != m_generation)
            co_return;
        State next = this->state();
        if (rows) {
            next.status = ListStatus::ready;
            next.error.clear();
            next.rows = std::move(*rows);
            arrange(next);
        } else {
            next.status = ListStatus::error;
            next.error = failure;
        }
        this->emitState(std::move(next));
    }

    void arrange(State &next) const
    {
        if (m_order)
            std::stable_sort(next.rows.begin(), next.rows.end(), m_order);
        if (next.selectedId && !next.find(*next.selectedId))
            next.selectedId.reset();
    }

    Loader m_loader;
    Order m_order;
    quint64 m_generation = 0;
};

} // namespace korvan
