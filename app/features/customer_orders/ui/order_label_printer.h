#pragma once

#include "features/customer_orders/data/customer_order_label_pdf_service.h"

#include <memory>

class QWidget;

namespace korvan {

class PrintTarget;

// Where "Stampa Etichetta QR" sends an order's label: the system print dialog, or a PDF file when the
// program runs scripted (KORVAN_LABEL_PRINT_FILE names the file). An order without id prints nothing.
class OrderLabelPrinter
{
public:
    explicit OrderLabelPrinter(std::shared_ptr<const CustomerOrderLabelPdfService> labels) : m_labels(std::move(labels))
    {
    }
    virtual ~OrderLabelPrinter() = default;

    // True when the label went to the printer; false for an order without id, a cancelled dialog or a refusal.
    bool print(QWidget *parent, const OrderLabelContent &label);

    // The file printer when KORVAN_LABEL_PRINT_FILE is set, else the print dialog.
    [[nodiscard]] static std::shared_ptr<OrderLabelPrinter>
    forThisRun(std::shared_ptr<const CustomerOrderLabelPdfService> labels);

protected:
    virtual bool printLabel(QWidget *parent, const OrderLabelContent &label) = 0;
    [[nodiscard]] const CustomerOrderLabelPdfService &labels() const { return *m_labels; }
    bool printOn(PrintTarget &target, QWidget *parent, const OrderLabelContent &label) const;

private:
    std::shared_ptr<const CustomerOrderLabelPdfService> m_labels;
};

// Asks the system print dialog for a printer; the label keeps its own page size whatever the dialog proposes.
class DialogOrderLabelPrinter final : public OrderLabelPrinter
{
public:
    using OrderLabelPrinter::OrderLabelPrinter;

protected:
    bool printLabel(QWidget *parent, const OrderLabelContent &label) override;
};

// Writes the label as a PDF file at the given path, each print replacing the last.
class FileOrderLabelPrinter final : public OrderLabelPrinter
{
public:
    FileOrderLabelPrinter(std::shared_ptr<const CustomerOrderLabelPdfService> labels, QString path)
        : OrderLabelPrinter(std::move(labels)), m_path(std::move(path))
    {
    }

protected:
    bool printLabel(QWidget *parent, const OrderLabelContent &label) override;

private:
    QString m_path;
};

} // namespace korvan
