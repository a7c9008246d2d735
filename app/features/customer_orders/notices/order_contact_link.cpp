/*
 * Prepares the contact a staff member makes by hand: the message, the link that carries it on the
 * order's channel, and the explanation to show when no valid link results.
 */
#include "features/customer_orders/notices/order_contact_link.h"

#include "core/enums_and_consts/contact_preference.h"
#include "core/utils/contact_links.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QString manualArrivalMessage(const CustomerOrderModel &order)
{
    // Trimming serves only the test: a name of spaces gives "Gentile Cliente", while a real name
    // is used as stored.
    const QString name =
        order.customer && !order.customer->name.trimmed().isEmpty() ? order.customer->name : u"Cliente"_s;
    QString text = u"Gentile "_s + name + u", ti avvisiamo che il prodotto ordinato ("_s + order.productDescription +
                   u") è arrivato"_s;
    const QString store = order.storeDisplayName.value_or(QString()).trimmed();
    if (!store.isEmpty())
        text += u" presso il punto vendita "_s + store;
    return text + u" ed è pronto per il ritiro!"_s;
}

QUrl manualContactLink(const CustomerOrderModel &order)
{
    const QString destination = order.effectiveContactDestination();
    // A default QUrl is invalid, which is what the order form tests before it shows
    // noContactMessage instead.
    if (destination.trimmed().isEmpty())
        return {};
    const ContactPreferenceInfo &channel = contactPreferenceInfo(order.contactPreference);
    if (channel.isWhatsApp)
        return whatsAppChatUrl(destination, manualArrivalMessage(order));
    if (channel.isEmail)
        return mailtoUrl(destination, u"Il tuo ordine è arrivato!"_s, manualArrivalMessage(order));
    // Every channel that is neither WhatsApp nor e-mail ends here, and a call link takes no
    // message.
    return telUrl(destination);
}

QString noContactMessage(const CustomerOrderModel &order)
{
    const ContactPreferenceInfo &channel = contactPreferenceInfo(order.contactPreference);
    // The link itself cannot say why it is invalid, so the destination is looked at again to tell
    // an unusable one from a missing one.
    const bool given = !order.effectiveContactDestination().trimmed().isEmpty();
    if (given && channel.isWhatsApp)
        return kNoWhatsAppNumber;
    if (given && channel.isEmail)
        return kNoEmailAddress;
    return u"Nessun recapito disponibile per il canale scelto."_s;
}

} // namespace korvan
