#pragma once

#include <QString>

#include <array>
#include <optional>

namespace korvan {

struct AttachmentModel;

// The storage bucket of a file.
enum class Bucket { documents, companyDocuments };

// The kind of record a file belongs to; its name is the second folder of the file's object path and the
// type segment of the phone-upload link.
enum class AttachmentParentType { operation, ticket, customer, shippingDocument, note, customerOrder };

inline constexpr std::array kAttachmentParentTypes{
    AttachmentParentType::operation,        AttachmentParentType::ticket, AttachmentParentType::customer,
    AttachmentParentType::shippingDocument, AttachmentParentType::note,   AttachmentParentType::customerOrder};

[[nodiscard]] QString bucketName(Bucket bucket);

[[nodiscard]] QString parentTypeName(AttachmentParentType type);
// The type a link names; any other name gives ticket.
[[nodiscard]] AttachmentParentType parentTypeFromName(const QString &name);
// The exact member of that name, none for any other text.
[[nodiscard]] std::optional<AttachmentParentType> parentTypeNamed(const QString &name);

// The column of `attachments` that holds the parent's id.
[[nodiscard]] QString parentKeyColumn(AttachmentParentType type);
// Shipping documents keep their files in company_documents, every other parent in documents.
[[nodiscard]] Bucket bucketOf(AttachmentParentType type);

// The member of the record that holds the parent key of that type.
[[nodiscard]] std::optional<QString> AttachmentModel::*parentKeyMember(AttachmentParentType type);

} // namespace korvan
