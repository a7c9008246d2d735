/*
 * Turns the company's label settings and an order into the measures and texts of a shelf label,
 * without drawing anything. The stock gives the page size and the side of the QR code; the content
 * copies the order's fields once, then builds its printed lines from that copy, so later edits to
 * the order do not reach it.
 */
#include "features/customer_orders/data/order_label.h"

#include "core/config/public_address.h"
#include "core/utils/italian_format.h"
#include "features/company/models/company_model.h"
#include "features/customer_orders/models/customer_order_model.h"

#include <algorithm>

namespace korvan {

namespace {

constexpr double kQrShare = 0.45;
constexpr double kQrMinMm = 10;
constexpr double kQrMaxMm = 16;

} // namespace

OrderLabelStock OrderLabelStock::of(const CompanyModel *company)
{
    if (!company)
        return {};
    return OrderLabelStock(
        LabelStock::of(company->labelWidth, company->labelHeight, company->isLabelVertical, OrderLabelStock()));
}

double OrderLabelStock::qrSide() const
{
    // The page sides are in points, so the millimetre limits are converted before clamping. A 30
    // mm shorter side gives 13.5 mm; 20 mm would give 9 and is raised to 10; 50 mm would give 22.5
    // and is cut to 16.
    return std::clamp(kQrShare * std::min(pageWidth(), pageHeight()), kQrMinMm * kPointsPerMm, kQrMaxMm * kPointsPerMm);
}

OrderLabelContent OrderLabelContent::of(const CustomerOrderModel &order, const PublicAddress &address)
{
    OrderLabelContent label;
    label.orderId = order.id.value_or(QString());
    if (order.customer)
        label.customerName = order.customer->name;
    label.productDescription = order.productDescription;
    label.quantity = order.quantity;
    label.externalCode = order.externalCode;
    label.price = order.price;
    label.deepLinkUrl = order.deepLinkUrl(address);
    return label;
}

QString OrderLabelContent::nameLine() const
{
    return customerName ? *customerName : QStringLiteral("Cliente");
}

QString OrderLabelContent::productLine() const
{
    if (quantity < 2)
        return productDescription;
    return productDescription + QStringLiteral(" (x") + QString::number(quantity) + u')';
}

QString OrderLabelContent::codeLine() const
{
    const QString code = externalCode.trimmed();
    return code.isEmpty() ? QString() : QStringLiteral("Cod: ") + code;
}

QString OrderLabelContent::priceLine() const
{
    return price > 0 ? formatEuro(price) : QString();
}

QString OrderLabelContent::qrText() const
{
    // An order without an id has neither link nor id, so this text is then empty.
    return deepLinkUrl.isEmpty() ? orderId : deepLinkUrl;
}

QString OrderLabelContent::printJobName() const
{
    return QStringLiteral("Etichetta_Ordine_") + (customerName ? *customerName : orderId);
}

} // namespace korvan
