#pragma once

#include "features/tickets/blocs/ticket_shipping_cubit.h"

#include <memory>

namespace korvan {

class PrintTarget;

// Sends the transport document to the program's print target: the system print dialog, or the PDF file
// KORVAN_DDT_PRINT_FILE names when the program runs scripted.
class TargetDdtPrinter final : public DdtPrinter
{
public:
    TargetDdtPrinter(std::shared_ptr<const TicketShippingPdfService> documents, std::shared_ptr<PrintTarget> target);

    void print(const DdtContent &content, const QString &documentName) override;

    [[nodiscard]] static std::shared_ptr<DdtPrinter>
    forThisRun(std::shared_ptr<const TicketShippingPdfService> documents);

private:
    std::shared_ptr<const TicketShippingPdfService> m_documents;
    std::shared_ptr<PrintTarget> m_target;
};

} // namespace korvan
