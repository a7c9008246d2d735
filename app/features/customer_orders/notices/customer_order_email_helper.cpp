/*
 * Builds the subject, HTML body and plain text body of the two e-mails about an order. Both
 * builders take the customer, product, store and price rows from order_notice, fill a Card for
 * cardHtml, and hand the same price rows to plainText. Escaping is split: cardHtml and rowHtml
 * escape the title and the row texts, while the greeting, intro and closing arrive as finished
 * markup. Whoever fills a Card must therefore escape the order's texts that go into those three.
 */
#include "features/customer_orders/notices/customer_order_email_helper.h"

#include "features/customer_orders/notices/order_notice_parts.h"

#include <QStringList>

namespace korvan {

using namespace Qt::Literals::StringLiterals;
using namespace order_notice;

namespace {

// Stops after "margin: " on purpose: each use must append the margin values and close the style
// attribute.
const QString kParagraph = u"color: #334155; font-size: 15px; line-height: 1.6; margin: "_s;
const QString kRowBorder = u" border-bottom: 1px solid #f1f5f9;"_s;

// The fields are filled by position in the builders, and nearly all are strings, so a changed
// order would still compile and put texts in the wrong place.
struct Card
{
    QString accent;
    QString title;
    QString greeting;
    QString intro;
    QList<OrderPriceRow> rows;
    QString closing;
};

// Takes label and value as plain text and escapes both here; a caller that escaped them first
// would show the customer entities such as "&amp;".
QString rowHtml(const OrderPriceRow &row, const QString &accent)
{
    // Only a highlighted row takes the card's accent colour, which makes the amount due or the
    // paid state stand out.
    const QString valueStyle = row.highlight ? u"color: "_s + accent + u"; font-weight: 700; font-size: 15px;"_s
                                             : u"color: #0f172a; font-weight: 600; font-size: 14px;"_s;
    return u"<tr><td style=\"padding: 8px 0; color: #64748b; font-size: 14px;"_s + kRowBorder + u"\">"_s +
           CustomerOrderEmailHelper::escapeHtml(row.label) + u"</td><td style=\"padding: 8px 0; text-align: right; "_s +
           valueStyle + kRowBorder + u"\">"_s + CustomerOrderEmailHelper::escapeHtml(row.value) + u"</td></tr>"_s;
}

// Styles are written inline on each element because many mail programs drop or ignore style
// sheets.
QString cardHtml(const Card &card)
{
    QString rows;
    for (const OrderPriceRow &row : card.rows)
        rows += rowHtml(row, card.accent);
    return u"<div style=\"font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, Helvetica, Arial, "
           "sans-serif; max-width: 560px; margin: 24px auto; padding: 28px; border: 1px solid #e2e8f0; "
           "border-radius: 16px; background-color: #ffffff;\">\n"_s +
           u"<h2 style=\"color: "_s + card.accent + u"; font-size: 21px; font-weight: 700; margin: 0 0 16px 0;\">"_s +
           CustomerOrderEmailHelper::escapeHtml(card.title) + u"</h2>\n"_s + u"<p style=\""_s + kParagraph +
           u"0 0 12px 0;\">"_s + card.greeting + u"</p>\n"_s + u"<p style=\""_s + kParagraph + u"0 0 20px 0;\">"_s +
           card.intro + u"</p>\n"_s +
           u"<table style=\"width: 100%; border-collapse: collapse; margin-bottom: 20px; background-color: #f8fafc; "
           "border-radius: 10px; padding: 12px;\"><tbody>"_s +
           rows + u"</tbody></table>\n"_s + u"<p style=\""_s + kParagraph + u"0;\">"_s + card.closing + u"</p>\n"_s +
           u"</div>"_s;
}

// The name is expected trimmed, as customerName returns it; a name of spaces only would otherwise
// pass the empty test and give a greeting to nobody.
QString htmlGreeting(const QString &name)
{
    return name.isEmpty() ? u"Ciao,"_s
                          : u"Ciao <strong>"_s + CustomerOrderEmailHelper::escapeHtml(name) + u"</strong>,"_s;
}

// Nothing is escaped here, since this body is sent as plain text and entities would be shown
// literally.
QString plainText(const QString &name, const QString &thanks, const QList<OrderPriceRow> &rows, const QString &closing)
{
    // The empty strings become blank lines once joined: greeting, blank, thanks, blank, rows,
    // blank, closing.
    QStringList lines{name.isEmpty() ? u"Ciao,"_s : u"Ciao "_s + name + u","_s, QString(), thanks, QString()};
    for (const OrderPriceRow &row : rows)
        lines.append(u"- "_s + row.label + u": "_s + row.value);
    lines << QString() << closing;
    return lines.join(u'\n');
}

// Starts with a space so that it can be attached straight to the preceding words. Callers leave it
// out when the store is empty.
QString strongStore(const QString &store)
{
    return u" presso il punto vendita <strong>"_s + CustomerOrderEmailHelper::escapeHtml(store) + u"</strong>"_s;
}

} // namespace

QString CustomerOrderEmailHelper::escapeHtml(const QString &text)
{
    QString escaped = text;
    // The ampersand has to go first, because the later replacements add ampersands of their own.
    // "<" becomes "&lt;"; with the order reversed it would end as "&amp;lt;". For the same reason
    // a text must pass through here only once.
    escaped.replace(u'&', u"&amp;"_s);
    escaped.replace(u'<', u"&lt;"_s);
    escaped.replace(u'>', u"&gt;"_s);
    escaped.replace(u'"', u"&quot;"_s);
    escaped.replace(u'\'', u"&#39;"_s);
    return escaped;
}

OrderEmail CustomerOrderEmailHelper::buildOrderReceiptEmail(const CustomerOrderModel &order)
{
    const QString name = customerName(order);
    const QString product = productText(order);
    const QString store = storeName(order);
    const QList<OrderPriceRow> rows = priceRows(order, false);

    // The product is escaped inside the intro but given raw to the "Prodotto" row, which rowHtml
    // escapes itself.
    Card card{u"#0f766e"_s,
              u"Conferma del tuo ordine"_s,
              htmlGreeting(name),
              u"Grazie per il tuo ordine di <strong>"_s + escapeHtml(product) + u"</strong>!"_s,
              QList<OrderPriceRow>{{false, u"Prodotto"_s, product}} + rows,
              u"Ti avviseremo non appena il prodotto sarà arrivato"_s +
                  (store.isEmpty() ? QString() : strongStore(store)) + u" e pronto per il ritiro."_s};
    // The text body needs its own closing, as the card's one carries strong tags and an escaped
    // store name.
    const QString closing = u"Ti avviseremo non appena sarà arrivato"_s +
                            (store.isEmpty() ? QString() : u" presso il punto vendita "_s + store) +
                            u" e pronto per il ritiro."_s;
    // plainText gets the rows without "Prodotto", because its thanks sentence already names the
    // product.
    return {cardHtml(card), u"Conferma ordine: "_s + product,
            plainText(name, u"Grazie per il tuo ordine di "_s + product + u"!"_s, rows, closing)};
}

OrderEmail CustomerOrderEmailHelper::buildOrderArrivedEmail(const CustomerOrderModel &order)
{
    const QString name = customerName(order);
    const QString product = productText(order);
    const QString store = storeName(order);
    // The arrival form of the rows has no "Da definire" line, so an order with neither price nor
    // deposit leaves the product as the card's only row.
    const QList<OrderPriceRow> rows = priceRows(order, true);

    Card card{u"#0d9488"_s,
              u"Il tuo ordine è arrivato!"_s,
              htmlGreeting(name),
              u"Ottime notizie: il prodotto che hai ordinato (<strong>"_s + escapeHtml(product) +
                  u"</strong>) è arrivato ed è pronto per il ritiro."_s,
              QList<OrderPriceRow>{{false, u"Prodotto"_s, product}} + rows,
              u"Ti aspettiamo"_s + (store.isEmpty() ? u" in negozio"_s : strongStore(store)) + u" per il ritiro!"_s};
    const QString closing = u"Ti aspettiamo"_s +
                            (store.isEmpty() ? QString() : u" presso il punto vendita "_s + store) +
                            u" per il ritiro!"_s;
    return {cardHtml(card), u"Il tuo ordine è arrivato: "_s + product,
            plainText(name,
                      u"Il prodotto che hai ordinato ("_s + product + u") è arrivato ed è pronto per il ritiro!"_s,
                      rows, closing)};
}

} // namespace korvan
