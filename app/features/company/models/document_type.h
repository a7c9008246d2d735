#pragma once

#include <QString>

#include <array>
#include <optional>

namespace korvan {

// The kinds of document the backend numbers, in the order the settings show them.
enum class DocumentType { ticket, ticketsShipping };

inline constexpr std::array<DocumentType, 2> kDocumentTypes{DocumentType::ticket, DocumentType::ticketsShipping};

// Stored in doc_type and sent to the numbering procedure: "ticket", "tickets_shipping".
[[nodiscard]] QString documentTypeKey(DocumentType type);
// The title of the type's card.
[[nodiscard]] QString documentTypeLabel(DocumentType type);
// The prefix of a sequence nobody has configured yet ("TCK", "DDT").
[[nodiscard]] QString documentTypeDefaultPrefix(DocumentType type);
[[nodiscard]] std::optional<DocumentType> documentTypeFromKey(const QString &key);

} // namespace korvan
