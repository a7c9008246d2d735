/*
 * Keeps the service lines being edited as one list in the state. Each edit copies the current
 * list, alters the copy and hands it to `change`, while `replaceAll` emits a single ready state,
 * so freshly loaded lines are not announced as updated. An edit whose index lies outside the list
 * leaves the state alone.
 */
#include "features/operations/blocs/operation_details_list_cubit.h"

#include <QUuid>

#include <algorithm>

namespace korvan {

OperationDetailsListCubit::OperationDetailsListCubit(QList<OperationDetailModel> details, QObject *parent)
    : Cubit<OperationDetailsListState>({.details = std::move(details)}, parent)
{
}

void OperationDetailsListCubit::replaceAll(QList<OperationDetailModel> details)
{
    emitState({.details = std::move(details), .status = OperationDetailsListStatus::ready});
}

void OperationDetailsListCubit::change(QList<OperationDetailModel> next)
{
    // After an earlier edit the status is still `updated`; passing through `ready` makes two edits
    // in a row distinguishable.
    emitState({.details = state().details, .status = OperationDetailsListStatus::ready});
    emitState({.details = std::move(next), .status = OperationDetailsListStatus::updated});
}

void OperationDetailsListCubit::addOperationDetail(OperationDetailModel detail)
{
    // An id that is set but empty counts as missing; any other id is kept.
    if (!detail.id || detail.id->isEmpty())
        detail.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QList<OperationDetailModel> next = state().details;
    next.append(std::move(detail));
    change(std::move(next));
}

void OperationDetailsListCubit::updateOperationDetail(int index, OperationDetailModel detail)
{
    if (index < 0 || index >= state().details.size())
        return;
    QList<OperationDetailModel> next = state().details;
    next[index] = std::move(detail);
    change(std::move(next));
}

void OperationDetailsListCubit::deleteOperationDetail(int index)
{
    if (index < 0 || index >= state().details.size())
        return;
    QList<OperationDetailModel> next = state().details;
    next.removeAt(index);
    change(std::move(next));
}

void OperationDetailsListCubit::updateOperationDetailQuantity(int index, int quantity)
{
    if (index < 0 || index >= state().details.size())
        return;
    // Raised to 1 before the comparison, so asking for 0 on a line that already holds 1 emits
    // nothing.
    const int counted = std::max(quantity, 1);
    if (state().details[index].quantity == counted)
        return;
    QList<OperationDetailModel> next = state().details;
    next[index].quantity = counted;
    change(std::move(next));
}

} // namespace korvan
