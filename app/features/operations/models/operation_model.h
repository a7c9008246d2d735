#pragma once

#include "core/data/record.h"
#include "features/attachments/models/attachment_model.h"
#include "features/customers/models/customer_model.h"
#include "features/operations/models/operation_detail_model.h"
#include "features/operations/models/operation_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace korvan {

// A row of operations: one sale ("pratica") with its customer, reference, note, state and lines.
// A default-made record is the empty draft the editor starts from: confirmed, but not yet shown on the
// dashboard.
struct OperationModel
{
    std::optional<QString> id;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    QString note;
    bool showInDashboard = false;
    QString companyId;
    // Empty for an operation of no store; stored as null, never as an empty text.
    QString storeId;
    std::optional<QString> storeName;
    std::optional<QString> staffId;
    std::optional<QString> staffDisplayName;
    OperationStatus status = OperationStatus::success;
    std::optional<QString> customerId;
    std::optional<CustomerModel> customer;
    QString reference;
    QList<AttachmentModel> attachments;
    QList<OperationDetailModel> details;
    bool isBusiness = false;
    // Read with only the lines that matched a filter (a list narrowed by line, the expiring contracts): fit
    // to show what matched, never to edit, since a save writes the whole list of lines.
    bool linesNarrowed = false;

    // Inserts and updates never write the stamps, the embeds, the files or the lines (the lines are written
    // one by one).
    [[nodiscard]] static const Columns<OperationModel> &columns();

    bool operator==(const OperationModel &) const = default;
};

// One page of a list read and the exact number of matching operations over all pages.
struct PaginatedOperations
{
    QList<OperationModel> operations;
    qint64 totalCount = 0;

    bool operator==(const PaginatedOperations &) const = default;
};

} // namespace korvan
