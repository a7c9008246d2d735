#pragma once

#include <QString>

#include <array>
#include <optional>

namespace korvan {

// Each enumeration is stored as its member's value text; reading matches that text exactly (case and
// blanks count) and falls back as each function says, so a value written by a newer program never
// fails a read.

enum class TicketStatus {
    open,
    inProgress,
    waitingForParts,
    ready,
    closed,
    waitingForShipping,
    waitingForReturn,
    waitingForQuote,
    waitingForCustomer
};

inline constexpr std::array<TicketStatus, 9> kTicketStatuses{TicketStatus::open,
                                                             TicketStatus::inProgress,
                                                             TicketStatus::waitingForParts,
                                                             TicketStatus::ready,
                                                             TicketStatus::closed,
                                                             TicketStatus::waitingForShipping,
                                                             TicketStatus::waitingForReturn,
                                                             TicketStatus::waitingForQuote,
                                                             TicketStatus::waitingForCustomer};

[[nodiscard]] QString ticketStatusValue(TicketStatus status);
[[nodiscard]] QString ticketStatusLabel(TicketStatus status);
// The member's own name ("waitingForQuote"): what the ticket form and the timeline messages show.
[[nodiscard]] QString ticketStatusName(TicketStatus status);
// Anything else, absent included, is open.
[[nodiscard]] TicketStatus ticketStatusFromString(const std::optional<QString> &text);

enum class TicketType { repair, softwareSetup, dataTransfer, operationTicket, other };

inline constexpr std::array<TicketType, 5> kTicketTypes{TicketType::repair, TicketType::softwareSetup,
                                                        TicketType::dataTransfer, TicketType::operationTicket,
                                                        TicketType::other};

[[nodiscard]] QString ticketTypeValue(TicketType type);
[[nodiscard]] QString ticketTypeLabel(TicketType type);
// Anything else is other.
[[nodiscard]] TicketType ticketTypeFromString(const std::optional<QString> &text);

enum class WarrantyType { manufacturerWarranty, providerWarranty, internalWarranty, noWarranty };

inline constexpr std::array<WarrantyType, 4> kWarrantyTypes{WarrantyType::manufacturerWarranty,
                                                            WarrantyType::providerWarranty,
                                                            WarrantyType::internalWarranty, WarrantyType::noWarranty};

[[nodiscard]] QString warrantyTypeValue(WarrantyType type);
[[nodiscard]] QString warrantyTypeLabel(WarrantyType type);
// Anything else, absent included, is no warranty.
[[nodiscard]] WarrantyType warrantyTypeFromString(const std::optional<QString> &text);
// The same, kept optional for the record's column: a ticket never reads back without a warranty.
[[nodiscard]] std::optional<WarrantyType> optionalWarrantyTypeFromString(const std::optional<QString> &text);

enum class TicketResult { success, failure };

inline constexpr std::array<TicketResult, 2> kTicketResults{TicketResult::success, TicketResult::failure};

[[nodiscard]] QString ticketResultValue(TicketResult result);
[[nodiscard]] QString ticketResultLabel(TicketResult result);
// Absent is no result; any other unknown text counts as a success.
[[nodiscard]] std::optional<TicketResult> ticketResultFromString(const std::optional<QString> &text);

} // namespace korvan
