/*
 * Pins the Italian texts sent to a customer when an order is received and when it arrives, as
 * email subject, plain text and HTML and as a WhatsApp message. An order is built by orderOf,
 * passed to the static builders of the two helpers, and the result is compared with literal text,
 * mostly whole, so a changed space or line break fails. What varies is the price and deposit, the
 * quantity, and whether a customer and a store are known. Amounts are written out by hand in the
 * expectations, which keeps them independent of the formatting under test.
 */
#include "features/customer_orders/notices/customer_order_email_helper.h"
#include "features/customer_orders/notices/customer_order_whatsapp_helper.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// A no-break space, which keeps an amount and its currency sign on one line. It looks like an
// ordinary space in a failure message but does not compare equal to one.
const QString kSpace = QString(QChar(0x00A0));

// The amount comes already formatted the Italian way, such as 1.234,50; only the space and the
// sign are added.
QString euro(const char *amount)
{
    return QString::fromLatin1(amount) + kSpace + u"€"_s;
}

// The description has outer spaces while the expected texts say just Cover, so each comparison
// also checks that they are trimmed.
CustomerOrderModel orderOf(double price, double deposit, int quantity = 1, const QString &customer = u"Mario Rossi"_s,
                           const QString &store = u"Centro"_s)
{
    CustomerOrderModel order;
    order.productDescription = u" Cover "_s;
    order.quantity = quantity;
    order.price = price;
    order.deposit = deposit;
    // An empty name leaves the order with no customer at all, which is a different case from a
    // customer whose name is blank. The store below works the same way.
    if (!customer.isEmpty()) {
        CustomerModel model;
        model.name = customer;
        order.customer = model;
    }
    if (!store.isEmpty())
        order.storeDisplayName = store;
    return order;
}

// The two Text fields are the price lines of the plain email and the two Message fields those of
// WhatsApp. They hold only the part that varies; the test adds the fixed greeting and closing
// around them.
struct PriceCase
{
    const char *name;
    double price;
    double deposit;
    QString receiptText;
    QString arrivalText;
    QString receiptMessage;
    QString arrivalMessage;
};

TEST(CustomerOrderNotices, PriceLinesForEachPriceCase)
{
    // The choice rests on price and deposit. With 100 and 30 the remainder of 70 is shown. With 50
    // and 60 the deposit covers the price, so the order is called paid and no negative remainder
    // appears. With 1234.5 and no deposit the full price is due at collection. With a price of 0
    // and a deposit of 20 the price counts as not yet set: the receipt says so, while the arrival
    // shows the deposit alone.
    const std::vector<PriceCase> cases{
        {"residual", 100, 30,
         u"- Prezzo di vendita: "_s + euro("100,00") + u"\n- Acconto versato: "_s + euro("30,00") +
             u"\n- Importo residuo da pagare: "_s + euro("70,00"),
         u"- Prezzo di vendita: "_s + euro("100,00") + u"\n- Acconto già versato: "_s + euro("30,00") +
             u"\n- Importo residuo al ritiro: "_s + euro("70,00"),
         u"• *Prezzo:* "_s + euro("100,00") + u"\n• *Acconto versato:* "_s + euro("30,00") +
             u"\n• *Importo residuo da pagare:* "_s + euro("70,00"),
         u"• *Prezzo:* "_s + euro("100,00") + u"\n• *Acconto già versato:* "_s + euro("30,00") +
             u"\n• *Importo residuo al ritiro:* "_s + euro("70,00")},
        {"paid", 50, 60,
         u"- Prezzo di vendita: "_s + euro("50,00") + u"\n- Acconto versato: "_s + euro("60,00") +
             u"\n- Stato pagamento: Già saldato"_s,
         u"- Prezzo di vendita: "_s + euro("50,00") + u"\n- Acconto già versato: "_s + euro("60,00") +
             u"\n- Stato pagamento: Già saldato"_s,
         u"• *Prezzo:* "_s + euro("50,00") + u"\n• *Acconto versato:* "_s + euro("60,00") +
             u"\n• *Stato pagamento:* Già saldato"_s,
         u"• *Prezzo:* "_s + euro("50,00") + u"\n• *Acconto già versato:* "_s + euro("60,00") +
             u"\n• *Stato pagamento:* Già saldato"_s},
        {"no deposit", 1234.5, 0,
         u"- Prezzo di vendita: "_s + euro("1.234,50") + u"\n- Importo da pagare al ritiro: "_s + euro("1.234,50"),
         u"- Prezzo di vendita: "_s + euro("1.234,50") + u"\n- Importo al ritiro: "_s + euro("1.234,50"),
         u"• *Prezzo:* "_s + euro("1.234,50") + u"\n• *Importo da pagare al ritiro:* "_s + euro("1.234,50"),
         u"• *Prezzo:* "_s + euro("1.234,50") + u"\n• *Importo al ritiro:* "_s + euro("1.234,50")},
        {"deposit only", 0, 20, u"- Acconto versato: "_s + euro("20,00") + u"\n- Prezzo di vendita: Da definire"_s,
         u"- Acconto già versato: "_s + euro("20,00"),
         u"• *Acconto versato:* "_s + euro("20,00") + u"\n• *Prezzo di vendita:* da definire"_s,
         u"• *Acconto già versato:* "_s + euro("20,00")},
    };
    for (const PriceCase &c : cases) {
        // All cases share the same assertions, so the name in the trace is what tells which one
        // failed.
        SCOPED_TRACE(c.name);
        const CustomerOrderModel order = orderOf(c.price, c.deposit);
        EXPECT_EQ(
            CustomerOrderEmailHelper::buildOrderReceiptEmail(order).text,
            u"Ciao Mario Rossi,\n\nGrazie per il tuo ordine di Cover!\n\n"_s + c.receiptText +
                u"\n\nTi avviseremo non appena sarà arrivato presso il punto vendita Centro e pronto per il ritiro."_s);
        // The arrival email names the product in its opening sentence, so its list holds prices
        // only; the WhatsApp arrival below gives the product as the first item of the list
        // instead.
        EXPECT_EQ(
            CustomerOrderEmailHelper::buildOrderArrivedEmail(order).text,
            u"Ciao Mario Rossi,\n\nIl prodotto che hai ordinato (Cover) è arrivato ed è pronto per il ritiro!\n\n"_s +
                c.arrivalText + u"\n\nTi aspettiamo presso il punto vendita Centro per il ritiro!"_s);
        EXPECT_EQ(
            CustomerOrderWhatsAppHelper::buildOrderReceiptMessage(order),
            u"Ciao Mario Rossi, grazie per il tuo ordine di *Cover*!\n\n"_s + c.receiptMessage +
                u"\n\nTi avviseremo non appena sarà arrivato presso il punto vendita *Centro* e pronto per il ritiro."_s);
        EXPECT_EQ(CustomerOrderWhatsAppHelper::buildOrderArrivedMessage(order),
                  u"Ciao Mario Rossi, il prodotto che hai ordinato è arrivato!\n\n• *Prodotto:* Cover\n"_s +
                      c.arrivalMessage + u"\n\nTi aspettiamo presso il punto vendita *Centro* per il ritiro!"_s);
    }
}

TEST(CustomerOrderNotices, NoPriceNoDepositLeavesTheArrivalWithTheProductOnly)
{
    // Zero for both amounts means nothing is known about the price, not that the product is free.
    const CustomerOrderModel order = orderOf(0, 0);
    EXPECT_EQ(CustomerOrderWhatsAppHelper::buildOrderReceiptMessage(order),
              u"Ciao Mario Rossi, grazie per il tuo ordine di *Cover*!\n\n• *Prezzo di vendita:* da definire\n\n"
              "Ti avviseremo non appena sarà arrivato presso il punto vendita *Centro* e pronto per il ritiro."_s);
    // The price block is left out together with its line break, so one blank line, not two,
    // separates the product from the closing.
    EXPECT_EQ(CustomerOrderWhatsAppHelper::buildOrderArrivedMessage(order),
              u"Ciao Mario Rossi, il prodotto che hai ordinato è arrivato!\n\n• *Prodotto:* Cover\n\n"
              "Ti aspettiamo presso il punto vendita *Centro* per il ritiro!"_s);
    const QString arrivalHtml = CustomerOrderEmailHelper::buildOrderArrivedEmail(order).html;
    // One table row means the product row alone. The count looks for the bare tag, so it relies on
    // rows being written without attributes.
    EXPECT_EQ(arrivalHtml.count(u"<tr>"_s), 1);
    EXPECT_TRUE(arrivalHtml.contains(u">Prodotto</td>"_s));
    // The receipt still tells the customer that the price is open, in a table cell that starts
    // with a capital, unlike the WhatsApp wording above.
    EXPECT_TRUE(CustomerOrderEmailHelper::buildOrderReceiptEmail(order).html.contains(u">Da definire</td>"_s));
}

TEST(CustomerOrderNotices, QuantityJoinsTheProductEverywhere)
{
    const CustomerOrderModel three = orderOf(10, 0, 3);
    EXPECT_EQ(CustomerOrderEmailHelper::buildOrderReceiptEmail(three).subject, u"Conferma ordine: Cover (x3)"_s);
    EXPECT_EQ(CustomerOrderEmailHelper::buildOrderArrivedEmail(three).subject,
              u"Il tuo ordine è arrivato: Cover (x3)"_s);
    // The line break after the suffix proves that nothing else follows the product on its line.
    EXPECT_TRUE(CustomerOrderWhatsAppHelper::buildOrderArrivedMessage(three).contains(u"• *Prodotto:* Cover (x3)\n"_s));
    // A single piece gets no suffix: the subject ends at Cover, not at Cover (x1).
    EXPECT_EQ(CustomerOrderEmailHelper::buildOrderReceiptEmail(orderOf(10, 0, 1)).subject, u"Conferma ordine: Cover"_s);
}

TEST(CustomerOrderNotices, HtmlCardHasTheExactStylesAndEscapesOnlyTheTexts)
{
    // The name holds all five characters that HTML escaping replaces: ampersand, both angle
    // brackets, double quote and apostrophe. The store adds an ampersand in a second place.
    const CustomerOrderModel order = orderOf(100, 30, 1, u"Rossi & <Figli> \"O'Neil\""_s, u"A&B"_s);
    const OrderEmail receipt = CustomerOrderEmailHelper::buildOrderReceiptEmail(order);
    // Adjacent literals join into one string, so the only line breaks are the written ones. The
    // styles are inline and keep their quotes, which shows that escaping is applied to the
    // inserted texts and not to the finished markup. The last row, the 70,00 still to pay, has its
    // own colour, weight and size, and its label cell is styled like the others.
    const QString expected =
        u"<div style=\"font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, Helvetica, Arial, sans-serif; "
        "max-width: 560px; margin: 24px auto; padding: 28px; border: 1px solid #e2e8f0; border-radius: 16px; "
        "background-color: #ffffff;\">\n"
        "<h2 style=\"color: #0f766e; font-size: 21px; font-weight: 700; margin: 0 0 16px 0;\">Conferma del tuo ordine</h2>\n"
        "<p style=\"color: #334155; font-size: 15px; line-height: 1.6; margin: 0 0 12px 0;\">"
        "Ciao <strong>Rossi &amp; &lt;Figli&gt; &quot;O&#39;Neil&quot;</strong>,</p>\n"
        "<p style=\"color: #334155; font-size: 15px; line-height: 1.6; margin: 0 0 20px 0;\">"
        "Grazie per il tuo ordine di <strong>Cover</strong>!</p>\n"
        "<table style=\"width: 100%; border-collapse: collapse; margin-bottom: 20px; background-color: #f8fafc; "
        "border-radius: 10px; padding: 12px;\"><tbody>"
        "<tr><td style=\"padding: 8px 0; color: #64748b; font-size: 14px; border-bottom: 1px solid #f1f5f9;\">Prodotto</td>"
        "<td style=\"padding: 8px 0; text-align: right; color: #0f172a; font-weight: 600; font-size: 14px; "
        "border-bottom: 1px solid #f1f5f9;\">Cover</td></tr>"
        "<tr><td style=\"padding: 8px 0; color: #64748b; font-size: 14px; border-bottom: 1px solid #f1f5f9;\">"
        "Prezzo di vendita</td>"
        "<td style=\"padding: 8px 0; text-align: right; color: #0f172a; font-weight: 600; font-size: 14px; "
        "border-bottom: 1px solid #f1f5f9;\">100,00\u00A0€</td></tr>"
        "<tr><td style=\"padding: 8px 0; color: #64748b; font-size: 14px; border-bottom: 1px solid #f1f5f9;\">"
        "Acconto versato</td>"
        "<td style=\"padding: 8px 0; text-align: right; color: #0f172a; font-weight: 600; font-size: 14px; "
        "border-bottom: 1px solid #f1f5f9;\">30,00\u00A0€</td></tr>"
        "<tr><td style=\"padding: 8px 0; color: #64748b; font-size: 14px; border-bottom: 1px solid #f1f5f9;\">"
        "Importo residuo da pagare</td>"
        "<td style=\"padding: 8px 0; text-align: right; color: #0f766e; font-weight: 700; font-size: 15px; "
        "border-bottom: 1px solid #f1f5f9;\">70,00\u00A0€</td></tr>"
        "</tbody></table>\n"
        "<p style=\"color: #334155; font-size: 15px; line-height: 1.6; margin: 0;\">"
        "Ti avviseremo non appena il prodotto sarà arrivato presso il punto vendita <strong>A&amp;B</strong> "
        "e pronto per il ritiro.</p>\n</div>"_s;
    EXPECT_EQ(receipt.html, expected);
    // Plain text and WhatsApp are not HTML, so the name must appear there as typed; an escaped one
    // would show the customer raw entities.
    EXPECT_TRUE(receipt.text.startsWith(u"Ciao Rossi & <Figli> \"O'Neil\",\n"_s));
    EXPECT_TRUE(CustomerOrderWhatsAppHelper::buildOrderReceiptMessage(order).startsWith(
        u"Ciao Rossi & <Figli> \"O'Neil\", grazie"_s));
    // Text that already looks escaped is escaped again: the ampersand of the input becomes an
    // entity and the rest stays. Each text must therefore pass through once only, and within the
    // function the ampersand has to be handled so that entities it has just produced are not
    // changed again.
    EXPECT_EQ(CustomerOrderEmailHelper::escapeHtml(u"&lt;"_s), u"&amp;lt;"_s);

    // The arrival has its own accent colour, used for both the heading and the highlighted amount,
    // where the receipt uses #0f766e.
    const QString arrival = CustomerOrderEmailHelper::buildOrderArrivedEmail(order).html;
    EXPECT_TRUE(arrival.contains(u"<h2 style=\"color: #0d9488; "_s));
    EXPECT_TRUE(
        arrival.contains(u"Ottime notizie: il prodotto che hai ordinato (<strong>Cover</strong>) è arrivato ed è "
                         "pronto per il ritiro."_s));
    EXPECT_TRUE(arrival.contains(u"color: #0d9488; font-weight: 700; font-size: 15px;"_s));
}

TEST(CustomerOrderNotices, WithoutCustomerOrStoreTheTextsDropThem)
{
    // Null strings are empty too, so orderOf sets neither the customer nor the store.
    const CustomerOrderModel order = orderOf(0, 0, 1, QString(), QString());
    const OrderEmail receipt = CustomerOrderEmailHelper::buildOrderReceiptEmail(order);
    // The comma follows the greeting directly, with no gap left where the name would be.
    EXPECT_TRUE(receipt.text.startsWith(u"Ciao,\n\n"_s));
    // The whole phrase about the shop goes, not just its name, so the sentence still reads
    // correctly.
    EXPECT_TRUE(receipt.text.endsWith(u"Ti avviseremo non appena sarà arrivato e pronto per il ritiro."_s));
    EXPECT_TRUE(receipt.html.contains(u"margin: 0 0 12px 0;\">Ciao,</p>"_s));
    EXPECT_TRUE(CustomerOrderWhatsAppHelper::buildOrderReceiptMessage(order).startsWith(
        u"Ciao, grazie per il tuo ordine di *Cover*!"_s));

    const OrderEmail arrival = CustomerOrderEmailHelper::buildOrderArrivedEmail(order);
    // Without a store name the HTML speaks of the shop in general, while the plain text and
    // WhatsApp just below leave the place out. The wordings differ, so a change to one must not be
    // copied to the others unchecked.
    EXPECT_TRUE(arrival.html.contains(u">Ti aspettiamo in negozio per il ritiro!</p>"_s));
    EXPECT_TRUE(arrival.text.endsWith(u"\nTi aspettiamo per il ritiro!"_s));
    EXPECT_TRUE(
        CustomerOrderWhatsAppHelper::buildOrderArrivedMessage(order).endsWith(u"\nTi aspettiamo per il ritiro!"_s));
}

} // namespace
} // namespace korvan
