#pragma once

#include "core/blocs/cubit.h"
#include "features/operations/blocs/operation_list_state.h"
#include "features/operations/data/operations_repository.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace korvan {

// The operation list of the whole run: the page shown or the pages appended, the filters, and a reload
// of what is shown whenever the operations repository reports a change. Only the load started last
// reaches the state: an older answer, or its failure, is dropped.
class OperationListCubit final : public Cubit<OperationListState>
{
    Q_OBJECT
public:
    using FetchPage = std::function<QCoro::Task<PaginatedOperations>(
        QString companyId, int pageSize, int page, std::optional<QString> storeId, OperationPageFilters filters)>;
    struct Sources
    {
        FetchPage fetchPage;
        // Asked at every load: the session's company at that moment.
        std::function<std::optional<QString>()> companyId;
        // Calls back on every change announced, for as long as the holder lives.
        std::function<void(QObject *holder, std::function<void()> changed)> followChanges;
    };

    explicit OperationListCubit(Sources backend, QObject *parent = nullptr);

    [[nodiscard]] static Sources over(std::shared_ptr<OperationsRepository> repository,
                                      std::function<std::optional<QString>()> companyId);

    // The page loader: that page alone replaces the rows.
    QCoro::Task<> loadSpecificPageDesktop(int page);
    // The append loader: the page after the current one joins the rows; with refresh, page 1 replaces them.
    QCoro::Task<> loadNextPageMobile(bool refresh = false);

    QCoro::Task<> applyFilterParams(const OperationFilterParams &filters);

    struct FilterUpdate
    {
        bool clearCategory = false;
        bool clearDetailType = false;
        bool clearRange = false;
        bool clearStaff = false;
        bool clearSubType = false;
        bool clearText = false;
        std::optional<QString> text;
    };
    // Sets the search text or clears single filters; the store filter is never touched here.
    QCoro::Task<> updateFilters(const FilterUpdate &update);
    QCoro::Task<> clearFilters();
    // Reads again what is shown: the current page alone, or, for a list grown by appends from page 1, every row
    // of it from page 1, so that a change leaves the reader where they were.
    QCoro::Task<> refreshCurrentPage();
    // Back to the initial state without loading, any load under way dropped: at sign-out, so that whoever
    // signs in next sees nothing of the last company's operations or filters.
    void forget();

private:
    // The rows of the pages from `first` to `last` (one page, or several from page 1), replacing the rows shown
    // or appended to them.
    struct Pages
    {
        int first = 1;
        int last = 1;
        bool append = false;
    };
    QCoro::Task<> load(Pages pages);

    Sources m_sources;
    quint64 m_requests = 0;
    // The first page of the rows shown: 1 for a list grown by appends from the start.
    int m_firstPage = 1;
};

} // namespace korvan
