/*
 * Writes the two WhatsApp messages as lists of lines joined by newlines, where an empty string
 * makes a blank line. Both builders open with the greeting, take their amounts from the shared
 * price rows through priceLines, and close with a sentence that names the store when there is one.
 */
#include "features/customer_orders/notices/customer_order_whatsapp_helper.h"

#include "features/customer_orders/notices/order_notice_parts.h"

#include <QStringList>

namespace korvan {

using namespace Qt::Literals::StringLiterals;
using namespace order_notice;

namespace {

QString bullet(const QString &label, const QString &value)
{
    return u"• *"_s + label + u":* "_s + value;
}

QString greeting(const CustomerOrderModel &order)
{
    const QString name = customerName(order);
    return name.isEmpty() ? u"Ciao"_s : u"Ciao "_s + name;
}

QString storeClause(const CustomerOrderModel &order)
{
    const QString store = storeName(order);
    // Brings its own leading space, so the sentence reads correctly with or without a store.
    return store.isEmpty() ? QString() : u" presso il punto vendita *"_s + store + u"*"_s;
}

// The e-mail's price lines in WhatsApp's shorter words.
QStringList priceLines(const CustomerOrderModel &order, bool arrival)
{
    QStringList lines;
    for (const OrderPriceRow &row : priceRows(order, arrival)) {
        // Both comparisons depend on the exact wording in priceRows; if it changes there, the row
        // passes through with its e-mail wording. A priced order gives "• *Prezzo:*" and the
        // amount, one without a price "• *Prezzo di vendita:* da definire".
        if (row.value == u"Da definire"_s)
            lines.append(bullet(row.label, u"da definire"_s));
        else
            lines.append(bullet(row.label == u"Prezzo di vendita"_s ? u"Prezzo"_s : row.label, row.value));
    }
    return lines;
}

} // namespace

QString CustomerOrderWhatsAppHelper::buildOrderReceiptMessage(const CustomerOrderModel &order)
{
    QStringList lines{greeting(order) + u", grazie per il tuo ordine di *"_s + productText(order) + u"*!"_s, QString()};
    lines << priceLines(order, false) << QString()
          << u"Ti avviseremo non appena sarà arrivato"_s + storeClause(order) + u" e pronto per il ritiro."_s;
    return lines.join(u'\n');
}

QString CustomerOrderWhatsAppHelper::buildOrderArrivedMessage(const CustomerOrderModel &order)
{
    // The product gets a bullet of its own here, since this opening sentence does not name it.
    QStringList lines{greeting(order) + u", il prodotto che hai ordinato è arrivato!"_s, QString(),
                      bullet(u"Prodotto"_s, productText(order))};
    lines << priceLines(order, true) << QString() << u"Ti aspettiamo"_s + storeClause(order) + u" per il ritiro!"_s;
    return lines.join(u'\n');
}

} // namespace korvan
