#pragma once

#include "core/blocs/cubit.h"
#include "features/operations/models/operation_detail_model.h"

#include <QList>

namespace korvan {

enum class OperationDetailsListStatus { ready, updated };

struct OperationDetailsListState
{
    QList<OperationDetailModel> details;
    OperationDetailsListStatus status = OperationDetailsListStatus::ready;

    bool operator==(const OperationDetailsListState &) const = default;
};

// The editor's working list of service lines. It never reaches the backend: the editor hands each new list
// to its operation, which saves it. Every change shows the old lines as ready, then the new ones as
// updated, so a listener sees each change even when the new lines equal the old.
class OperationDetailsListCubit final : public Cubit<OperationDetailsListState>
{
    Q_OBJECT
public:
    explicit OperationDetailsListCubit(QList<OperationDetailModel> details = {}, QObject *parent = nullptr);

    // A line without id gets a random one, so saving it twice keeps one row.
    void addOperationDetail(OperationDetailModel detail);
    void updateOperationDetail(int index, OperationDetailModel detail);
    void deleteOperationDetail(int index);
    // An index outside the list or an unchanged quantity does nothing; below 1 counts as 1.
    void updateOperationDetailQuantity(int index, int quantity);
    // Starts again from the given lines (those of an operation read after the list was made), as ready.
    void replaceAll(QList<OperationDetailModel> details);

private:
    void change(QList<OperationDetailModel> next);
};

} // namespace korvan
