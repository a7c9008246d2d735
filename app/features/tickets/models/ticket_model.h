#pragma once

#include "core/data/record.h"
#include "core/enums_and_consts/contact_preference.h"
#include "features/customers/models/customer_model.h"
#include "features/tickets/models/shipping_document_model.h"
#include "features/tickets/models/ticket_enums.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvan {

// A device a customer left at a store for repair, a row of tickets, with the customer, models, staff
// and transport document the ticket selects embed (a row read back after a write has none of them).
// Dates are held in local time and written in UTC. The two unlock codes are the customer's secrets:
// nothing prints, logs or mails them.
struct TicketModel
{
    std::optional<QString> id;
    std::optional<QDateTime> createdAt;
    QString companyId;
    std::optional<QString> storeId;
    std::optional<QString> customerId;
    // The device to repair, or the one receiving the data of a transfer.
    std::optional<QString> targetModelId;
    std::optional<QString> targetSn;
    std::optional<QString> targetPassword;
    // The device the data of a transfer is copied from.
    std::optional<QString> sourceModelId;
    std::optional<QString> sourceSn;
    std::optional<QString> sourcePassword;
    double customerPrice = 0;
    double internalCost = 0;
    // Only read and written back: nothing in the program closes or hands back through these.
    std::optional<QDateTime> closedAt;
    std::optional<QDateTime> returnedAt;
    QString request;
    // None is written as "no_warranty".
    std::optional<WarrantyType> warrantyType;
    // Printed on the customer's receipt; the internal notes only on the store's copy.
    std::optional<QString> publicNotes;
    std::optional<QString> internalNotes;
    // Given by the backend's numbering when the ticket is inserted.
    std::optional<QString> referenceId;
    std::optional<QString> alternativePhoneNumber;
    ContactPreference contactPreference = ContactPreference::whatsappPrimary;
    // A courtesy phone lent to the customer, to be handed back when the ticket is closed.
    bool hasCourtesyDevice = false;
    TicketType ticketType = TicketType::repair;
    TicketStatus ticketStatus = TicketStatus::open;
    std::optional<QDateTime> estimatedDeliveryAt;
    std::optional<TicketResult> ticketResult;
    std::optional<QString> resolutionNotes;
    std::optional<QString> shippingDocumentId;
    std::optional<CustomerModel> customer;
    std::optional<QString> targetModelName;
    std::optional<QString> sourceModelName;
    std::optional<QString> createdById;
    std::optional<QString> createdByName;
    std::optional<QString> assignedToId;
    std::optional<QString> assignedToName;
    std::optional<QString> includedAccessories;
    std::optional<ShippingDocumentModel> shippingDocument;

    // The starting point of a new ticket: an open repair of no company yet.
    static const TicketModel empty;

    // Written whole by inserts and updates: every written column, absent ones as null, except the four stamps
    // and results that are only sent when set, so an update never clears them.
    [[nodiscard]] static const Columns<TicketModel> &columns();

    bool operator==(const TicketModel &) const = default;
};

// The only copy that empties a field: copyWith(...) of record.h keeps whatever it is given as none.
[[nodiscard]] TicketModel clearEstimatedDelivery(TicketModel ticket);

} // namespace korvan
