/*
 * Feeds the operations list with rows, page position and filters, reading through the callbacks in
 * `Sources`. Page changes, filter changes and refreshes all end in `load`, which numbers its
 * request and drops the answer once a newer request or `forget` has raised the number. Filter
 * changes are emitted before the load, because `load` takes its filters from the state.
 * `m_firstPage` records where the rows on screen begin, which decides how much a refresh reads
 * again.
 */
#include "features/operations/blocs/operation_list_cubit.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"

#include <QObject>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The most rows a hosted backend gives in one answer.
constexpr int kRowsPerRead = 1000;

// A filter change is a function giving the new value, so one that gives nothing clears the filter,
// whereas a change left unset keeps it.
template<typename T>
OperationListState::FilterValue<T> cleared()
{
    return [] { return std::optional<T>(); };
}

OperationPageFilters pageFilters(const OperationListState &state)
{
    return OperationPageFilters{.categoryKey = state.categoryKey,
                                .dateRange = state.dateRange,
                                .detailType = state.detailType,
                                .searchTerm = state.searchTerm,
                                .staffId = state.staffId,
                                .subType = state.subType};
}

// Pages first to last in one read; from page 1 in reads of one size, so that each starts where the one before
// ended, since a hosted backend answers at most kRowsPerRead rows and a longer read would come back short
// without an error. It holds its own copy of the fetch: the holder may be gone between two reads.
QCoro::Task<PaginatedOperations> readPages(OperationListCubit::FetchPage fetch, QString company, int first, int last,
                                           std::optional<QString> storeId, OperationPageFilters filters)
{
    // If a page held 50 rows, pages 1 to 25 would be 1250 rows: two reads of 1000, cut back to
    // 1250 at the end. A single page skips this and is fetched by its own number.
    const int rows = (last - first + 1) * OperationListState::kPageSize;
    if (first == last)
        co_return co_await fetch(company, rows, first, storeId, filters);
    const int size = std::min(rows, kRowsPerRead);
    PaginatedOperations gathered;
    for (int read = 1; gathered.operations.size() < rows; ++read) {
        const PaginatedOperations reply = co_await fetch(company, size, read, storeId, filters);
        gathered.totalCount = reply.totalCount;
        gathered.operations += reply.operations;
        // A read that comes back short was the last one there is.
        if (reply.operations.size() < size)
            break;
    }
    // The smaller of the two sizes, since resizing upwards would add empty operations.
    gathered.operations.resize(std::min<qsizetype>(gathered.operations.size(), rows));
    co_return gathered;
}

} // namespace

OperationListCubit::OperationListCubit(Sources backend, QObject *parent)
    : Cubit<OperationListState>(OperationListState{}, parent), m_sources(std::move(backend))
{
    // A change in the repository reads again what is on screen.
    if (m_sources.followChanges)
        m_sources.followChanges(this, [this] { launch(refreshCurrentPage()); });
}

OperationListCubit::Sources OperationListCubit::over(std::shared_ptr<OperationsRepository> repository,
                                                     std::function<std::optional<QString>()> companyId)
{
    return {
        .fetchPage =
            [repository](QString company, int pageSize, int page, std::optional<QString> storeId,
                         OperationPageFilters filters) {
                return repository->fetchPaginatedOperations(std::move(company), pageSize, page, std::move(storeId),
                                                            std::move(filters));
            },
        .companyId = std::move(companyId),
        .followChanges =
            [repository](QObject *holder, std::function<void()> changed) {
                // With `holder` as the context object, Qt drops the connection when the holder is
                // destroyed, so `changed` does not run after it.
                QObject::connect(repository.get(), &OperationsRepository::onOperationsChanged, holder,
                                 std::move(changed));
            },
    };
}

QCoro::Task<> OperationListCubit::loadSpecificPageDesktop(int page)
{
    return load(Pages{.first = page, .last = page});
}

QCoro::Task<> OperationListCubit::loadNextPageMobile(bool refresh)
{
    // Nothing is left to append: a task that is already finished lets the caller await it as
    // usual.
    if (state().hasReachedMax && !refresh)
        return []() -> QCoro::Task<> { co_return; }();
    if (refresh)
        return load(Pages{});
    const int next = state().currentPage + 1;
    return load(Pages{.first = next, .last = next, .append = true});
}

QCoro::Task<> OperationListCubit::load(Pages pages)
{
    // If request 4 is waiting when request 5 starts, `m_requests` is 5 and the answer to 4 is
    // ignored below, whichever arrives first.
    const quint64 request = ++m_requests;
    // An append keeps its rows on screen without a loading state; the list's last item already spins.
    if (!pages.append)
        emitState(state().copyWith({.status = ListStatus::loading}));
    // A copy, so one load uses the same filters for all its reads.
    const OperationListState asked = state();
    try {
        const std::optional<QString> company = m_sources.companyId ? m_sources.companyId() : std::nullopt;
        if (!company || company->isEmpty())
            throw AppException(u"Errore nel recupero della pagina %1: Azienda non trovata"_s.arg(pages.last));
        const PaginatedOperations reply = co_await readPages(m_sources.fetchPage, *company, pages.first, pages.last,
                                                             asked.storeId, pageFilters(asked));
        if (request != m_requests)
            co_return;
        // Fewer rows than asked for means the end was reached. When the total is an exact multiple
        // of the page size, the end shows only at the next append, which brings no rows.
        const qsizetype asFull = qsizetype(pages.last - pages.first + 1) * OperationListState::kPageSize;
        // Appended pages leave the first page where it was.
        if (!pages.append)
            m_firstPage = pages.first;
        QList<OperationModel> rows = pages.append ? state().operations + reply.operations : reply.operations;
        emitState(state().copyWith({.status = ListStatus::ready,
                                    .operations = std::move(rows),
                                    .currentPage = pages.last,
                                    .totalItems = reply.totalCount,
                                    .hasReachedMax = reply.operations.size() < asFull}));
    } catch (const std::exception &error) {
        if (request != m_requests)
            co_return;
        // The page number does not move, so asking for the next page again tries the same one.
        emitState(state().copyWith({.status = ListStatus::error, .errorMessage = errorText(error)}));
    }
}

QCoro::Task<> OperationListCubit::applyFilterParams(const OperationFilterParams &filters)
{
    emitState(state().withFilters(filters).copyWith({.currentPage = 1, .hasReachedMax = false}));
    return loadSpecificPageDesktop(1);
}

QCoro::Task<> OperationListCubit::updateFilters(const FilterUpdate &update)
{
    // Any filter change goes back to page 1, as the old position means nothing in the new result.
    // Clearing wins over a text given along with it, and an empty text clears as well.
    OperationListState::Changes changes{.currentPage = 1, .hasReachedMax = false};
    if (update.clearText)
        changes.searchTerm = cleared<QString>();
    else if (update.text)
        changes.searchTerm = filterValue(update.text->isEmpty() ? std::nullopt : update.text);
    if (update.clearRange)
        changes.dateRange = cleared<DateTimeRange>();
    if (update.clearDetailType)
        changes.detailType = cleared<OperationType>();
    if (update.clearSubType)
        changes.subType = cleared<QString>();
    if (update.clearCategory) {
        // Key and label go together, so no label is shown for a filter that is off.
        changes.categoryKey = cleared<QString>();
        changes.categoryLabel = cleared<QString>();
    }
    if (update.clearStaff) {
        changes.staffId = cleared<QString>();
        changes.staffDisplayName = cleared<QString>();
    }
    emitState(state().copyWith(changes));
    return loadSpecificPageDesktop(1);
}

QCoro::Task<> OperationListCubit::clearFilters()
{
    // A fresh state drops the rows along with the filters.
    emitState(OperationListState{});
    return loadSpecificPageDesktop(1);
}

void OperationListCubit::forget()
{
    // Makes a read still under way outdated, so its answer cannot fill the emptied list again.
    ++m_requests;
    m_firstPage = 1;
    emitState(OperationListState{});
}

QCoro::Task<> OperationListCubit::refreshCurrentPage()
{
    // Rows that begin at page 1 may have been appended: at page 3, pages 1 to 3 are read again so
    // the list keeps its length. A page opened on its own, such as 4, is read alone.
    if (m_firstPage == 1)
        return load(Pages{.first = 1, .last = state().currentPage});
    return loadSpecificPageDesktop(state().currentPage);
}

} // namespace korvan
