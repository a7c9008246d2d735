#pragma once

#include "features/company/models/company_model.h"
#include "features/master_data/providers/models/provider_model.h"
#include "features/tickets/models/shipping_document_model.h"
#include "features/tickets/models/ticket_model.h"

#include <QByteArray>

#include <vector>

namespace korvan {

class Printer;

// What a transport document prints: the sender, the document, where the goods go and what travels.
struct DdtContent
{
    CompanyModel company;
    ShippingDocumentModel document;
    ProviderLocationModel location;
    ProviderModel repairCenter;
    std::vector<TicketModel> tickets;
};

// Lays out the transport document (DDT) that travels with the devices to a repair lab: A4 pages, each with
// the sender and recipient header, the devices' table under its repeated header row, and the footer with
// parcels, weight, appearance, three signatures and "Pagina n di N". Liberation Sans, metric-compatible
// with Helvetica, is embedded in the file. Touches no storage and no backend.
class TicketShippingPdfService final
{
public:
    [[nodiscard]] QByteArray generateDdt(const DdtContent &content) const;
    // The same pages on a printer the print dialog set up, whatever page it proposed; false when the
    // printer refuses them.
    bool printDdt(Printer &printer, const DdtContent &content) const;
    // How many pages the document takes: the first of the two passes generateDdt makes.
    [[nodiscard]] int pageCount(const DdtContent &content) const;

    // "3.0", "2.5": a decimal point and at least one decimal digit.
    [[nodiscard]] static QString weightText(double kilograms);
};

} // namespace korvan
