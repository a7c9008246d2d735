#pragma once

#include "core/data/record.h"
#include "features/attachments/models/attachment_parent_type.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvan {

// Which version of a photo the user chose to see.
enum class AttachmentViewMode { cropped, original };

[[nodiscard]] QString viewModeValue(AttachmentViewMode mode);
// Trimmed and lower-cased; anything but "cropped" or "original" gives none.
[[nodiscard]] std::optional<AttachmentViewMode> viewModeFromString(const std::optional<QString> &text);

// One file attached to one or more records: a row of `attachments` and its object in storage, or a file
// picked before its record was saved, held in memory (localBytes) until it can be uploaded.
struct AttachmentModel
{
    std::optional<QString> id;
    std::optional<QDateTime> createdAt;
    std::optional<QString> customerId;
    std::optional<QString> operationId;
    std::optional<QString> ticketId;
    std::optional<QString> shippingDocumentId;
    std::optional<QString> noteId;
    std::optional<QString> customerOrderId;
    QString name;
    QString extension;
    // The uncropped file's object path; empty for a file not uploaded yet.
    std::optional<QString> storagePath;
    // Both filled by the backend's processing of an uploaded photo.
    std::optional<QString> thumbnailPath;
    std::optional<QString> croppedStoragePath;
    std::optional<AttachmentViewMode> viewMode;
    qint64 fileSize = 0;
    // Never a column: the content of a file picked before its record had an id, or just rotated.
    std::optional<QByteArray> localBytes;
    std::optional<QString> companyId;

    bool operator==(const AttachmentModel &) const = default;

    // Also reads the attachment rows other tables embed. A row without id, name, extension or company,
    // or with a created_at that is not a date, fails the read.
    static const Columns<AttachmentModel> &columns();

    // Picked but not uploaded yet. A stored file that was just rotated also carries its new bytes, but its
    // id says it is saved.
    [[nodiscard]] bool isLocal() const { return localBytes.has_value() && !id; }
    [[nodiscard]] bool isPdf() const;
    // The path a plain preview shows: the crop unless the user chose the original, falling back on the other.
    [[nodiscard]] std::optional<QString> effectiveStoragePath() const;
    // The file name with its extension, as it was picked.
    [[nodiscard]] QString fileName() const;
    // The bucket that holds the object: the one of the kind of record it was uploaded for (the second folder
    // of its path), so a shipping document's file is found in company_documents even once it also belongs
    // to a customer.
    [[nodiscard]] Bucket bucket() const;
};

} // namespace korvan
