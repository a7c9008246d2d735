#pragma once

#include "core/blocs/cubit.h"
#include "core/data/app_exception.h"

#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvan {

enum class ListStatus { initial, loading, ready, error };

// The part of a long list on screen: `size` rows from `offset`, of `total` once the backend has counted them.
struct ListPage
{
    int offset = 0;
    int size = 0;
    std::optional<int> total;

    bool operator==(const ListPage &) const = default;
};

// What a list shows beside its rows when it shows nothing else.
struct NoListExtras
{
    bool operator==(const NoListExtras &) const = default;
};

// What a list screen draws: the rows in their order, the load's outcome and the row the user picked.
// R is a record with `std::optional<QString> id` and operator==. Context is what the rows were read
// for (a company, a store, a filter); a list read always the same way keeps std::monostate. Extras are
// the feature's own fields the screen shows beside the rows (the tags to filter by, each row's progress),
// reached as fields of the state itself.
template<typename R, typename Context = std::monostate, typename Extras = NoListExtras>
struct ListState : Extras
{
    ListStatus status = ListStatus::initial;
    std::vector<R> rows;
    // The failure of the last load, as errorText gives it. Empty unless status is error, except in a list
    // that keeps its last failure's text (ListOptions::keepsLastError).
    QString error;
    std::optional<QString> selectedId;
    Context context{};
    // Absent in a list read whole.
    std::optional<ListPage> page;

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

// What a paged or context-bound list asks its reader for: the rows of this context on this page (none
// for a list read whole).
template<typename Context>
struct ListQuery
{
    Context context;
    std::optional<ListPage> page;
};

// A reader's answer: the rows and, for a page, how many rows the whole list has when the backend counted;
// the extras read with the rows, if any (none keeps those shown).
template<typename R, typename Extras = NoListExtras>
struct ListAnswer
{
    std::vector<R> rows;
    std::optional<int> total;
    std::optional<Extras> extras;
};

struct ListOptions
{
    // Rows per page; absent reads the list whole.
    std::optional<int> pageSize;
    // Loading and a good answer keep the last failure's text instead of forgetting it (lists whose screen
    // shows the text only in the error state).
    bool keepsLastError = false;
};

// The state holder of every list. The feature hands it the loader (usually a repository call) and, if
// the list has an order, the comparison that keeps a merged row in its place. A list with a page or a
// context gets a reader, which is handed both.
//
// load() shows the loading state; reload() keeps the rows on screen while it asks again, so a refresh
// does not flash. Each load takes a generation number: an answer that arrives after a newer load was
// started is dropped, whichever finishes first. A change merged while a load is waiting is replaced
// by that load's answer, which was read after it. A failed load keeps the rows it had. A list without
// a loader (nothing to read yet, such as no company) shows loading and asks nothing.
// The selection is an id: it survives reloads and merges while its row is still there.
// A new context reloads from the first page; the same context again changes nothing.
template<typename R, typename Context = std::monostate, typename Extras = NoListExtras>
class ListCubit : public Cubit<ListState<R, Context, Extras>>
{
public:
    using State = ListState<R, Context, Extras>;
    using Answer = ListAnswer<R, Extras>;
    using Loader = std::function<QCoro::Task<std::vector<R>>()>;
    using Reader = std::function<QCoro::Task<Answer>(ListQuery<Context>)>;
    using Order = std::function<bool(const R &, const R &)>;

    explicit ListCubit(Loader loader, Order order = {}, QObject *parent = nullptr)
        : ListCubit(readerOf(std::move(loader)), ListOptions{}, std::move(order), parent)
    {
    }

    ListCubit(Reader reader, ListOptions options, Order order = {}, QObject *parent = nullptr)
        : Cubit<State>(initialState(options), parent),
          m_reader(std::move(reader)),
          m_options(options),
          m_order(std::move(order))
    {
    }

    // A reader over a loader of the whole list; none over none.
    [[nodiscard]] static Reader readerOf(Loader loader)
    {
        if (!loader)
            return {};
        return [loader = std::move(loader)](ListQuery<Context>) { return answerOf(loader()); };
    }

    // The answer of a whole list, once its rows have come.
    [[nodiscard]] static QCoro::Task<Answer> answerOf(QCoro::Task<std::vector<R>> reading)
    {
        // The rows are awaited apart: awaited inside a braced initializer, GCC destroys them twice.
        std::vector<R> rows = co_await std::move(reading);
        co_return Answer{.rows = std::move(rows)};
    }

    QCoro::Task<> load() { return fetch(true); }
    QCoro::Task<> reload() { return fetch(false); }

    // Reads the rows of another context (another store, another filter), from the first page.
    QCoro::Task<> setContext(Context context)
    {
        if (context == this->state().context)
            return doNothing();
        State next = this->state();
        next.context = std::move(context);
        if (next.page)
            next.page->offset = 0;
        this->emitState(std::move(next));
        return load();
    }

    // Reads the page that starts at offset (a list read whole has no pages: nothing happens).
    QCoro::Task<> showPage(int offset)
    {
        if (!this->state().page)
            return doNothing();
        State next = this->state();
        next.page->offset = std::max(0, offset);
        this->emitState(std::move(next));
        return load();
    }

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
        dropPendingLoads();
        this->emitState(initialState(m_options));
    }

    // The number of the newest load; tests and screens can tell whether a load is still the current one.
    [[nodiscard]] quint64 generation() const { return m_generation; }

protected:
    // Makes every load still on its way stale: its answer will be dropped.
    void dropPendingLoads() { ++m_generation; }

    // Told after the newest load has set the state, with whether it read the rows.
    virtual void loadFinished(bool /*succeeded*/) {}

private:
    [[nodiscard]] static State initialState(const ListOptions &options)
    {
        State initial;
        if (options.pageSize)
            initial.page = ListPage{.offset = 0, .size = *options.pageSize, .total = std::nullopt};
        return initial;
    }

    static QCoro::Task<> doNothing() { co_return; }

    QCoro::Task<> fetch(bool showLoading)
    {
        const HolderGuard alive = this->guard();
        const quint64 mine = m_reader ? ++m_generation : m_generation;
        if (showLoading) {
            State loading = this->state();
            loading.status = ListStatus::loading;
            if (!m_options.keepsLastError)
                loading.error.clear();
            this->emitState(std::move(loading));
        }
        if (!m_reader)
            co_return;
        std::optional<Answer> answer;
        QString failure;
        // The query is a named value: GCC destroys a temporary built inside a co_await expression twice.
        ListQuery<Context> query{this->state().context, this->state().page};
        try {
            answer = co_await m_reader(std::move(query));
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
        if (mine != m_generation)
            co_return;
        State next = this->state();
        if (answer) {
            next.status = ListStatus::ready;
            if (!m_options.keepsLastError)
                next.error.clear();
            next.rows = std::move(answer->rows);
            if (next.page)
                next.page->total = answer->total;
            if (answer->extras)
                static_cast<Extras &>(next) = std::move(*answer->extras);
            arrange(next);
        } else {
            next.status = ListStatus::error;
            next.error = failure;
        }
        this->emitState(std::move(next));
        if (alive)
            loadFinished(answer.has_value());
    }

    void arrange(State &next) const
    {
        if (m_order)
            std::stable_sort(next.rows.begin(), next.rows.end(), m_order);
        if (next.selectedId && !next.find(*next.selectedId))
            next.selectedId.reset();
    }

    Reader m_reader;
    ListOptions m_options;
    Order m_order;
    quint64 m_generation = 0;
};

} // namespace korvan
