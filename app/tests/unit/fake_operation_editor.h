#pragma once

#include "holder_test_support.h"
#include "pending_answer.h"

#include "core/time/manual_clock.h"
#include "features/operations/blocs/operation_form_cubit.h"
#include "run_task.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace korvan::testing {

// A service line with its id, type and quantity, the rest empty.
inline OperationDetailModel detailLine(const QString &id, OperationType type = OperationType::al, int quantity = 1)
{
    OperationDetailModel detail;
    detail.id = id;
    detail.type = type;
    detail.quantity = quantity;
    return detail;
}

// The editor's backend by hand: a new row is created at once as "op1", each write waits for the answer the
// test gives, removals are only counted. Time is a manual clock set on 15 January 2025, 9:00.
struct FakeOperationEditor
{
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    PendingAnswers<OperationModel> updates;
    QList<OperationModel> sent;
    QStringList deleted;
    std::optional<StoreModel> store = StoreModel{.id = QStringLiteral("s1"), .companyId = QStringLiteral("c1")};
    StaffMemberModel anna{
        .id = QStringLiteral("m1"), .companyId = QStringLiteral("c1"), .name = QStringLiteral("Anna")};

    OperationFormSources services()
    {
        return OperationFormSources{
            .createNewOperation = [](QString staffId, StoreModel at) -> QCoro::Task<OperationModel> {
                OperationModel created;
                created.id = QStringLiteral("op1");
                created.staffId = staffId;
                created.storeId = at.id.value_or(QString());
                created.createdAt = QDateTime(QDate(2025, 1, 15), QTime(9, 0));
                co_return created;
            },
            .getOperationById = [](QString) -> QCoro::Task<std::optional<OperationModel>> { co_return std::nullopt; },
            .updateOperation =
                [this](OperationModel operation) {
                    sent.append(operation);
                    return updates.next();
                },
            .deleteOperation = [this](QString id) { return testing::atOnce([&] { deleted.append(id); }); },
            .currentStore = [this] { return store; },
            .clock = clock,
        };
    }

    std::shared_ptr<OperationFormCubit> newEditor(std::optional<OperationModel> operation = std::nullopt)
    {
        return std::make_shared<OperationFormCubit>(services(), anna, std::move(operation));
    }

    // What the repository answers: the operation with its update stamp and every line stamped with it.
    static OperationModel stored(OperationModel operation, QTime at = QTime(9, 30))
    {
        operation.updatedAt = QDateTime(QDate(2025, 1, 15), at);
        for (OperationDetailModel &detail : operation.details) {
            detail.operationId = operation.id.value_or(QString());
            detail.companyId = QStringLiteral("c1");
        }
        return operation;
    }

    void answer(int index)
    {
        updates.resolve(index, stored(sent.at(index)));
        letAnswersArrive();
    }
};

} // namespace korvan::testing
