#pragma once

#include "features/operations/models/operation_model.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace korvan {

enum class OperationFormStatus { initial, loading, ready, saving, success, failure, discarded };

struct OperationFormState
{
    OperationFormStatus status = OperationFormStatus::initial;
    OperationModel operation;
    // The text of the last failed explicit action.
    std::optional<QString> errorMessage;
    // The row was created by this editor and not yet saved on purpose: leaving without saving removes it.
    bool isNew = false;
    bool hasUnsavedChanges = false;
    bool isAutoSaving = false;
    std::optional<QDateTime> lastSavedAt;
    // The text of the last failed automatic save; the indicator shows it.
    std::optional<QString> autoSaveError;

    bool operator==(const OperationFormState &) const = default;
};

} // namespace korvan
