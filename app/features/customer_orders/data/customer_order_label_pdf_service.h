#pragma once

#include "features/customer_orders/data/order_label.h"

#include <QByteArray>

#include <functional>

namespace korvan {

class Printer;

// Lays out an order's shelf label — the customer, the product, the cash-desk code, the price and a QR code
// that opens the order — as one vector page at the company's label size, in Roboto from the system's fonts.
// It keeps no state: every call lays out a new page with the stock the company has at that moment.
class CustomerOrderLabelPdfService final
{
public:
    // The stock is asked at every call: the company's label settings may change while the program runs.
    explicit CustomerOrderLabelPdfService(std::function<OrderLabelStock()> stock);

    // A one-page PDF document of the label.
    [[nodiscard]] QByteArray generateOrderLabelPdf(const OrderLabelContent &label) const;

    // Prints the label on a printer the print dialog has set up: the page becomes the label's own size
    // without margins whatever format the dialog proposed, and the job is named after the customer.
    // False when the printer refuses the page.
    bool printOrderLabel(Printer &printer, const OrderLabelContent &label) const;

private:
    std::function<OrderLabelStock()> m_stock;
};

} // namespace korvan
