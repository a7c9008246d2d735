#pragma once

#include "features/master_data/providers/models/provider_model.h"
#include "features/tickets/models/shipping_document_model.h"
#include "features/tickets/models/ticket_model.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace korvan {

enum class TicketShippingStatus { initial, loading, success, failure };

struct TicketShippingState
{
    TicketShippingStatus status = TicketShippingStatus::initial;
    ShippingDocumentModel document;
    std::vector<TicketModel> tickets;
    std::vector<ProviderModel> availableProviders;
    QList<ProviderLocationModel> availableLocations;
    bool isAutoNumber = true;
    // Stays until another message replaces it.
    std::optional<QString> errorMessage;
    // Set with status success when the shipment was stored but the document could not be printed.
    std::optional<QString> printWarning;

    bool operator==(const TicketShippingState &) const = default;
};

} // namespace korvan
