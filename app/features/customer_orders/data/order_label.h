#pragma once

#include "core/printing/label_stock.h"

#include <QString>

#include <optional>

namespace korvan {

struct CompanyModel;
struct CustomerOrderModel;
class PublicAddress;

// The label stock the company has set up for its label printer, 40 × 30 mm when it has none.
struct OrderLabelStock : LabelStock
{
    static constexpr double kDefaultWidthMm = 40;
    static constexpr double kDefaultHeightMm = 30;

    OrderLabelStock() : LabelStock{kDefaultWidthMm, kDefaultHeightMm, false} {}
    explicit OrderLabelStock(const LabelStock &stock) : LabelStock(stock) {}

    // A company without a label size, or no company at all, prints on the 40 × 30 mm stock.
    [[nodiscard]] static OrderLabelStock of(const CompanyModel *company);

    // 0.45 of the shorter side, never under 10 mm nor over 16 mm: smaller codes stop scanning, larger ones
    // crowd out the text on big stock.
    [[nodiscard]] double qrSide() const;

    bool operator==(const OrderLabelStock &) const = default;
};

// What a shelf label shows of an order, taken from the order as the form or the list holds it (typed values
// not saved yet included).
struct OrderLabelContent
{
    QString orderId;
    std::optional<QString> customerName;
    QString productDescription;
    int quantity = 1;
    QString externalCode;
    double price = 0;
    // The order's page on the public address; empty for an order without id.
    QString deepLinkUrl;

    // The label of an order as held (typed values not saved yet included); its QR code opens the order's page
    // on the public address.
    [[nodiscard]] static OrderLabelContent of(const CustomerOrderModel &order, const PublicAddress &address);

    // The customer's name, or "Cliente" for an order taken without one.
    [[nodiscard]] QString nameLine() const;
    // The product as stored, with " (x" quantity ")" from two pieces up.
    [[nodiscard]] QString productLine() const;
    // "Cod: " and the trimmed code, or nothing without a code.
    [[nodiscard]] QString codeLine() const;
    // The euro amount, or nothing when no price is set.
    [[nodiscard]] QString priceLine() const;
    // The link the QR code carries: the order's page, else its bare id.
    [[nodiscard]] QString qrText() const;
    // The print job's name: "Etichetta_Ordine_" and the customer's name, or the order id without a customer.
    [[nodiscard]] QString printJobName() const;

    bool operator==(const OrderLabelContent &) const = default;
};

} // namespace korvan
