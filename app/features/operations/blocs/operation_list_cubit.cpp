#include "features/operations/blocs/operation_list_cubit.h"

#include "core/data/app_exception.h"

#include <QObject>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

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

} // namespace

OperationListCubit::OperationListCubit(Sources backend, QObject *parent)
    : Cubit<OperationListState>(OperationListState{}, parent), m_sources(std::move(backend))
{
    if (m_sources.followChanges)
        m_sources.followChanges(this, [this] { (void)refreshCurrentPage(); });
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
                QObject::connect(repository.get(), &OperationsRepository::onOperationsChanged, holder,
                                 std::move(changed));
            },
    };
}

QCoro::Task<> OperationListCubit::loadSpecificPageDesktop(int page)
{
    return load(Page{.number = page, .append = false});
}

QCoro::Task<> OperationListCubit::loadNextPageMobile(bool refresh)
{
    if (state().hasReachedMax && !refresh)
        return []() -> QCoro::Task<> { co_return; }();
    if (refresh)
        return load(Page{.number = 1, .append = false});
    return load(Page{.number = state().currentPage + 1, .append = true});
}

QCoro::Task<> OperationListCubit::load(Page page)
{
    const HolderGuard alive = guard();
    const quint64 request = ++m_requests;
    // An append keeps its rows on screen without a loading state; the list's last item already spins.
    if (!page.append)
        emitState(state().copyWith({.status = ListStatus::loading}));
    const OperationListState asked = state();
    try {
        const std::optional<QString> company = m_sources.companyId ? m_sources.companyId() : std::nullopt;
        if (!company || company->isEmpty())
            throw AppException(u"Errore nel recupero della pagina %1: Azienda non trovata"_s.arg(page.number));
        const PaginatedOperations reply = co_await m_sources.fetchPage(*company, OperationListState::kPageSize,
                                                                       page.number, asked.storeId, pageFilters(asked));
        if (!alive || request != m_requests)
            co_return;
        QList<OperationModel> rows = page.append ? state().operations + reply.operations : reply.operations;
        emitState(state().copyWith({.status = ListStatus::ready,
                                    .operations = std::move(rows),
                                    .currentPage = page.number,
                                    .totalItems = reply.totalCount,
                                    .hasReachedMax = reply.operations.size() < OperationListState::kPageSize}));
    } catch (const std::exception &error) {
        if (!alive || request != m_requests)
            co_return;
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
    emitState(OperationListState{});
    return loadSpecificPageDesktop(1);
}

void OperationListCubit::forget()
{
    ++m_requests;
    emitState(OperationListState{});
}

QCoro::Task<> OperationListCubit::refreshCurrentPage()
{
    return loadSpecificPageDesktop(state().currentPage);
}

} // namespace korvan
