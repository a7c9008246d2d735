#pragma once

#include "core/data/record.h"
#include "features/master_data/products/models/model_model.h"
#include "features/master_data/providers/models/provider_model.h"
#include "features/operations/models/operation_type.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvan {

// A row of operation_details: one service line of an operation.
struct OperationDetailModel
{
    // Made by the program (a random UUID) when the line is added, so saving it twice keeps one row.
    std::optional<QString> id;
    std::optional<QDateTime> createdAt;
    QString operationId;
    std::optional<OperationType> type;
    std::optional<QString> providerId;
    std::optional<QString> modelId;
    std::optional<QString> description;
    // The wall-clock day of the contract's end, held as read (no zone conversion).
    std::optional<QDateTime> expirationDate;
    QString companyId;
    std::optional<QString> lastCampaignId;
    std::optional<QString> subType;
    int quantity = 1;
    std::optional<ProviderModel> provider;
    std::optional<ModelModel> model;

    // Written, the provider and model ids come from the embedded records when they carry one; a cleared
    // description, sub-type or expiry is written as null so the row forgets it.
    [[nodiscard]] static const Columns<OperationDetailModel> &columns();

    bool operator==(const OperationDetailModel &) const = default;
};

} // namespace korvan
