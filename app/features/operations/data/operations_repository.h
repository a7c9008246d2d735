#pragma once

#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "core/time/clock.h"
#include "core/time/date_time_range.h"
#include "features/master_data/store/models/store_model.h"
#include "features/operations/models/operation_model.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace supabase {
class Client;
class QueryBuilder;
} // namespace supabase

namespace korvan {

// What narrows a page of operations besides the company and the store.
struct OperationPageFilters
{
    // A target category: no failed operations, the store matched exactly, "business" by its own rule.
    std::optional<QString> categoryKey;
    // Both ends included; an end at midnight stands for its whole day.
    std::optional<DateTimeRange> dateRange;
    std::optional<OperationType> detailType;
    bool onlyShowInDashboard = false;
    std::optional<QString> searchTerm;
    std::optional<QString> staffId;
    std::optional<QString> subType;
};

// The only code that writes operations and their lines. Every write it makes itself is announced on
// onOperationsChanged once the backend has accepted all of it; a refused write announces nothing.
// Which rows a caller reaches is the database's to decide: reads and deletes by id name no company.
class OperationsRepository final : public QObject, public CoroutineOwner
{
    Q_OBJECT
public:
    // The clock stamps a saved operation whose stored row did not come back.
    explicit OperationsRepository(std::shared_ptr<supabase::Client> client,
                                  std::shared_ptr<Clock> clock = Clock::system(), QObject *parent = nullptr);

    // Newest first, rows pageSize × (page − 1) onwards, with the exact number of matching operations. A
    // store id brings the store's operations and those of no store (with a category, the store's only);
    // it must be a UUID.
    [[nodiscard]] QCoro::Task<PaginatedOperations> fetchPaginatedOperations(QString companyId, int pageSize, int page,
                                                                            std::optional<QString> storeId,
                                                                            OperationPageFilters filters = {}) const;
    // None when the operation cannot be read (missing, not reachable, a stamp that is no date).
    [[nodiscard]] QCoro::Task<std::optional<OperationModel>> getOperationById(QString id) const;
    // The empty draft of a new operation in the store, stored at once so the editor has an id to save to.
    [[nodiscard]] QCoro::Task<OperationModel> createNewOperation(QString staffId, StoreModel store);
    // Writes the row, then each line (made-up ids for new ones), then removes the lines no longer listed;
    // answers the operation with its stamps and the lines as written.
    [[nodiscard]] QCoro::Task<OperationModel> updateOperation(OperationModel operation);
    // The lines go with the row (the database cascades them); files stay, unlinked.
    [[nodiscard]] QCoro::Task<> deleteOperation(QString id);

    // The 20 most recently created operations with a line that expires, carrying only such lines,
    // soonest expiry first.
    [[nodiscard]] QCoro::Task<QList<OperationModel>> fetchExpiringOperations(QString companyId,
                                                                             std::optional<QString> storeId) const;
    // Call-back lines per staff member in the local month of the day given (each line counts one).
    [[nodiscard]] QCoro::Task<QHash<QString, int>> getMonthlyRicontattiCountsByStaff(QString companyId, QDate month,
                                                                                     QString storeId) const;

    // The earliest expiry among the operation's lines; none when no line has one.
    [[nodiscard]] static std::optional<QDateTime> getEarliestExpiration(const OperationModel &operation);

    // An operation is read with its customer, store, staff member, files and lines (only those a line filter
    // matches, when innerLines), a line with its provider and model; a new draft comes back with its staff
    // member.
    [[nodiscard]] static QString operationSelect(bool innerLines);
    static const QString kLineSelect;
    static const QString kCreatedSelect;

Q_SIGNALS:
    void onOperationsChanged();

private:
    [[nodiscard]] QCoro::Task<QStringList> customerIdsMatching(QString companyId, QString text) const;
    [[nodiscard]] QCoro::Task<PaginatedOperations> readPage(QString companyId, int pageSize, int page,
                                                            std::optional<QString> storeId,
                                                            OperationPageFilters filters) const;
    [[nodiscard]] QCoro::Task<QList<OperationModel>> readExpiring(QString companyId,
                                                                  std::optional<QString> storeId) const;
    [[nodiscard]] QCoro::Task<QHash<QString, int>> readMonthlyCallBacks(QString companyId, QDate month,
                                                                        QString storeId) const;
    [[nodiscard]] QCoro::Task<QList<OperationDetailModel>> writeLines(const OperationModel &operation) const;
    void announceChange();

    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<Clock> m_clock;
    // An operation read whole; a new draft read back with its staff member; the lines.
    TableRepository<OperationModel> m_operations;
    TableRepository<OperationModel> m_drafts;
    TableRepository<OperationDetailModel> m_lines;
};

} // namespace korvan
