/*
 * Supplies the texts and price rows that the e-mail and WhatsApp builders share, so both notices
 * state the same amounts.
 */
#include "features/customer_orders/notices/order_notice_parts.h"

#include "core/utils/italian_format.h"

#include <algorithm>

namespace korvan::order_notice {

using namespace Qt::Literals::StringLiterals;

QString customerName(const CustomerOrderModel &order)
{
    return order.customer ? order.customer->name.trimmed() : QString();
}

QString productText(const CustomerOrderModel &order)
{
    const QString product = order.productDescription.trimmed();
    // A quantity of 1 or less adds nothing; 3 gives "Name (x3)".
    return order.quantity >= 2 ? QStringLiteral("%1 (x%2)").arg(product).arg(order.quantity) : product;
}

QString storeName(const CustomerOrderModel &order)
{
    return order.storeDisplayName.value_or(QString()).trimmed();
}

double residual(const CustomerOrderModel &order)
{
    // A deposit above the price counts as paid in full: price 50 and deposit 60 give 0, not -10.
    return std::max(order.price - order.deposit, 0.0);
}

QList<OrderPriceRow> priceRows(const CustomerOrderModel &order, bool arrival)
{
    const QString depositLabel = arrival ? u"Acconto già versato"_s : u"Acconto versato"_s;
    QList<OrderPriceRow> rows;
    // With price 50 and deposit 20 the rows are the price, the deposit and a highlighted 30. With
    // deposit 50 the last one says "Già saldato"; with no deposit it repeats the full 50 as the
    // amount due.
    if (order.price > 0) {
        rows.append({false, u"Prezzo di vendita"_s, formatEuro(order.price)});
        if (order.deposit > 0) {
            rows.append({false, depositLabel, formatEuro(order.deposit)});
            if (residual(order) > 0)
                rows.append({true, arrival ? u"Importo residuo al ritiro"_s : u"Importo residuo da pagare"_s,
                             formatEuro(residual(order))});
            else
                rows.append({true, u"Stato pagamento"_s, u"Già saldato"_s});
        } else {
            rows.append(
                {true, arrival ? u"Importo al ritiro"_s : u"Importo da pagare al ritiro"_s, formatEuro(order.price)});
        }
        return rows;
    }
    // Without a price no remainder can be worked out, so no row is highlighted. On arrival without
    // a deposit the list is empty.
    if (order.deposit > 0)
        rows.append({false, depositLabel, formatEuro(order.deposit)});
    if (!arrival)
        rows.append({false, u"Prezzo di vendita"_s, u"Da definire"_s});
    return rows;
}

} // namespace korvan::order_notice
