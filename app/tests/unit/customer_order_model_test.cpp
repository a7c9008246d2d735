/*
 * Checks how a customer order crosses the JSON boundary and what is derived from it. Rows are
 * built by hand and read with readRecord, or a model is filled and turned into a row with
 * writeRecord, so the two directions are pinned separately and not by a round trip that could hide
 * matching errors. The later tests cover status parsing, quick filters, the deep link, the contact
 * destination and the outcome of a notification. Each test builds its own values, so they can run
 * in any order.
 */
#include "core/config/public_address.h"
#include "features/customer_orders/models/customer_order_model.h"
#include "features/customer_orders/models/order_notification_result.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The phone numbers and the email carry spaces at both ends and the name is in lower case, so an
// expectation of the tidy value also proves that reading tidies it.
QJsonObject customerRow(const QJsonObject &extra = {})
{
    QJsonObject row{{u"id"_s, u"c1"_s},
                    {u"name"_s, u"mario rossi"_s},
                    {u"company_id"_s, u"co"_s},
                    {u"phone_number"_s, u" 3331112222 "_s},
                    {u"alternative_phone_number"_s, u" 3334445555 "_s},
                    {u"email"_s, u" mario@example.it "_s}};
    // QJsonObject::insert replaces the value of a key already there, so extra can override a
    // default field as well as add one.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

TEST(CustomerOrderModel, ReadsEmbedsAndHoldsDatesInLocalTime)
{
    const CustomerOrderModel order =
        readRecord<CustomerOrderModel>(QJsonObject{{u"id"_s, u"o1"_s},
                                                   {u"order_date"_s, u"2025-03-10T14:00:00.000Z"_s},
                                                   {u"company_id"_s, u"co"_s},
                                                   {u"stores"_s, QJsonObject{{u"name"_s, u"negozio centro"_s}}},
                                                   {u"staff_members"_s, QJsonObject{{u"name"_s, u"anna bianchi"_s}}},
                                                   {u"customers"_s, customerRow()},
                                                   {u"price"_s, 12},
                                                   {u"contact_preference"_s, u"email"_s},
                                                   {u"customer_notified_at"_s, u"2025-03-11T08:30:00Z"_s},
                                                   {u"attachments"_s, QJsonArray{}}});
    // QDateTime compares instants, so a UTC value equals the same moment held in local time. That
    // is why the time spec needs its own check below.
    EXPECT_EQ(order.orderDate, QDateTime(QDate(2025, 3, 10), QTime(14, 0), Qt::UTC));
    EXPECT_EQ(order.orderDate.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(order.customerNotifiedAt->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(order.storeDisplayName, u"Negozio Centro"_s);
    EXPECT_EQ(order.createdByName, u"Anna Bianchi"_s);
    ASSERT_TRUE(order.customer);
    EXPECT_EQ(order.customer->name, u"Mario Rossi"_s);
    EXPECT_EQ(order.price, 12.0);
    // The row has no deposit key: a missing amount reads as zero.
    EXPECT_EQ(order.deposit, 0.0);
    EXPECT_EQ(order.contactPreference, ContactPreference::email);
}

TEST(CustomerOrderModel, QuantityIsNeverBelowOne)
{
    // Null, zero and a negative number each read as 1.
    for (const QJsonValue &stored : {QJsonValue(QJsonValue::Null), QJsonValue(0), QJsonValue(-3)})
        EXPECT_EQ(readRecord<CustomerOrderModel>(QJsonObject{{u"quantity"_s, stored}}).quantity, 1)
            << stored.toDouble();
    // A fraction is cut, not rounded: 3.7 gives 3, where rounding would give 4.
    EXPECT_EQ(readRecord<CustomerOrderModel>(QJsonObject{{u"quantity"_s, 3.7}}).quantity, 3);

    const CustomerOrderModel copy = withQuantity(CustomerOrderModel{}, 0);
    EXPECT_EQ(copy.quantity, 1);
    // Assigning the field directly goes round withQuantity, so the writer has to apply the lower
    // bound by itself.
    CustomerOrderModel zero;
    zero.quantity = 0;
    EXPECT_EQ(writeRecord(zero).value(u"quantity"_s).toInt(), 1);
}

TEST(CustomerOrderModel, TagsAreTrimmedAndBlanksDropped)
{
    // Of the three entries only the first has text once trimmed; the empty one and the one made of
    // spaces both vanish.
    const CustomerOrderModel order =
        readRecord<CustomerOrderModel>(QJsonObject{{u"tags"_s, QJsonArray{u"  urgente "_s, u""_s, u"   "_s}}});
    EXPECT_EQ(order.tags, QStringList{u"urgente"_s});
    const CustomerOrderModel written =
        copyWith(CustomerOrderModel{}, &CustomerOrderModel::tags, QStringList{u" cover "_s, u" "_s});
    EXPECT_EQ(writeRecord(written).value(u"tags"_s).toArray(), QJsonArray{u"cover"_s});
}

// The time of reading, the last stand-in, is the repository's to give (see the repository's rows test).
TEST(CustomerOrderModel, OrderDateFallsBackOnCreationAndIsLeftUnsetWithoutIt)
{
    // There is no order_date here, so created_at takes its place.
    const CustomerOrderModel created =
        readRecord<CustomerOrderModel>(QJsonObject{{u"created_at"_s, u"2025-01-02T03:04:05Z"_s}});
    EXPECT_EQ(created.orderDate, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC));

    // With neither date the field stays an invalid QDateTime; the reader does not put the current
    // time there.
    EXPECT_FALSE(readRecord<CustomerOrderModel>(QJsonObject{}).orderDate.isValid());
}

TEST(CustomerOrderModel, StatusFromStringFallsBackOnToOrder)
{
    // Letter case and outer spaces do not matter, and to-order is accepted with or without the
    // underscore. An unknown word, an empty text and no text at all end as toOrder, so a row with
    // an unexpected status still gives a usable order.
    const std::vector<std::pair<std::optional<QString>, CustomerOrderStatus>> cases{
        {u"arrived"_s, CustomerOrderStatus::arrived},    {u"ARRIVED"_s, CustomerOrderStatus::arrived},
        {u"  arrived "_s, CustomerOrderStatus::arrived}, {u"toorder"_s, CustomerOrderStatus::toOrder},
        {u"to_order"_s, CustomerOrderStatus::toOrder},   {u"Cancelled"_s, CustomerOrderStatus::cancelled},
        {u"spedito"_s, CustomerOrderStatus::toOrder},    {u""_s, CustomerOrderStatus::toOrder},
        {std::nullopt, CustomerOrderStatus::toOrder},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(customerOrderStatusFromString(text), expected) << text.value_or(u"<null>"_s).toStdString();
}

TEST(CustomerOrderModel, QuickFiltersKeepCancelledOnlyUnderAll)
{
    // QStringList equality depends on order, so the sequence of the statuses is pinned too.
    EXPECT_EQ(dbStatuses(CustomerOrderQuickFilter::active), (QStringList{u"to_order"_s, u"ordered"_s, u"arrived"_s}));
    // The all filter names no status, which is how cancelled orders stay within it: the list is
    // empty and does not spell them out.
    EXPECT_TRUE(dbStatuses(CustomerOrderQuickFilter::all).isEmpty());
    for (const CustomerOrderQuickFilter filter : kCustomerOrderQuickFilters)
        EXPECT_FALSE(dbStatuses(filter).contains(u"cancelled"_s))
            << customerOrderQuickFilterLabel(filter).toStdString();
}

TEST(CustomerOrderModel, WritesUtcIsoWithMillisecondsAndOnlyWhatItOwns)
{
    CustomerOrderModel order;
    // On a machine set to Italian time this is the night the clocks go forward, and 02:30 UTC is
    // 04:30 local. A writer that put the local fields out as if they were UTC would give 04:30 and
    // fail below.
    order.orderDate = QDateTime(QDate(2025, 3, 30), QTime(2, 30), Qt::UTC).toLocalTime();
    order.companyId = u"co"_s;
    // Seven milliseconds must come out as .007, padded to three digits, just as a time without any
    // still ends in .000.
    order.customerNotifiedAt = QDateTime(QDate(2025, 3, 30), QTime(9, 0, 0, 7), Qt::UTC);
    order.storeDisplayName = u"Centro"_s;
    order.productDescription = u"  Cover  "_s;
    order.status = CustomerOrderStatus::arrived;
    order.contactPreference = ContactPreference::callAlternative;

    const QJsonObject row = writeRecord(order);
    EXPECT_EQ(row.value(u"order_date"_s).toString(), u"2025-03-30T02:30:00.000Z"_s);
    EXPECT_EQ(row.value(u"customer_notified_at"_s).toString(), u"2025-03-30T09:00:00.007Z"_s);
    EXPECT_EQ(row.value(u"product_description"_s).toString(), u"Cover"_s);
    EXPECT_EQ(row.value(u"status"_s).toString(), u"arrived"_s);
    EXPECT_EQ(row.value(u"contact_preference"_s).toString(),
              contactPreferenceValue(ContactPreference::callAlternative));
    // QJsonObject::value gives Undefined for an absent key, and isNull is false for that. These
    // two checks therefore require the key to be present and to hold null.
    EXPECT_TRUE(row.value(u"store_id"_s).isNull());
    EXPECT_TRUE(row.value(u"alternative_phone_number"_s).isNull());
    // These keys must be absent altogether, not null. The store name set above makes the point for
    // stores: a name read from an embedded row is not written back.
    for (const QString &never : {u"id"_s, u"created_by_id"_s, u"created_at"_s, u"updated_at"_s, u"stores"_s,
                                 u"staff_members"_s, u"customers"_s, u"attachments"_s})
        EXPECT_FALSE(row.contains(never)) << never.toStdString();

    // Spaces alone are trimmed away. toString also gives an empty text for a null, so the check
    // says only that no spaces are written.
    order.alternativePhoneNumber = u"   "_s;
    EXPECT_EQ(writeRecord(order).value(u"alternative_phone_number"_s).toString(), u""_s);
    EXPECT_TRUE(writeRecord(withoutNotifiedAt(order)).value(u"customer_notified_at"_s).isNull());
}

TEST(CustomerOrderModel, DeepLinkOnlyForAStoredOrder)
{
    // The address ends in a slash and the path is joined to it with exactly one, not two.
    const PublicAddress address(QUrl(u"https://ordini.example.it/"_s));
    CustomerOrderModel order;
    EXPECT_EQ(order.deepLinkUrl(address), QString());
    order.id = u"abc-123"_s;
    EXPECT_EQ(order.deepLinkUrl(address), u"https://ordini.example.it/orders/form/abc-123"_s);
}

TEST(CustomerOrderModel, EffectiveContactDestinationFollowsThePreference)
{
    const CustomerModel customer = readRecord<CustomerModel>(customerRow());
    struct Case
    {
        // Preference and ownAlternative go onto the order; withCustomer decides whether the
        // customer, with its own numbers and email, is attached.
        ContactPreference preference;
        std::optional<QString> ownAlternative;
        bool withCustomer;
        QString expected;
    };
    // For the alternative preferences the order's own number wins over the customer's, and a blank
    // one counts as none: two spaces lead to 3334445555. For the primary ones the order's own
    // number is ignored, so 999 still gives 3331112222. Without a customer only the order's own
    // alternative can supply a destination.
    const std::vector<Case> cases{
        {ContactPreference::whatsappPrimary, std::nullopt, true, u"3331112222"_s},
        {ContactPreference::callPrimary, u"999"_s, true, u"3331112222"_s},
        {ContactPreference::email, std::nullopt, true, u"mario@example.it"_s},
        {ContactPreference::whatsappAlternative, u" 3470000000 "_s, true, u"3470000000"_s},
        {ContactPreference::whatsappAlternative, u"  "_s, true, u"3334445555"_s},
        {ContactPreference::callAlternative, std::nullopt, true, u"3334445555"_s},
        {ContactPreference::whatsappAlternative, u" 3470000000 "_s, false, u"3470000000"_s},
        {ContactPreference::whatsappAlternative, std::nullopt, false, u""_s},
        {ContactPreference::email, std::nullopt, false, u""_s},
        {ContactPreference::whatsappPrimary, std::nullopt, false, u""_s},
    };
    for (const Case &c : cases) {
        CustomerOrderModel order;
        order.contactPreference = c.preference;
        order.alternativePhoneNumber = c.ownAlternative;
        if (c.withCustomer)
            order.customer = customer;
        EXPECT_EQ(order.effectiveContactDestination(), c.expected)
            << contactPreferenceValue(c.preference).toStdString() << " " << c.withCustomer;
    }

    // When neither the order nor the customer has an alternative number the result is empty. It
    // does not fall back on the customer's primary number, which is still set here.
    CustomerModel noAlternative = customer;
    noAlternative.alternativePhoneNumber.clear();
    CustomerOrderModel bothEmpty;
    bothEmpty.contactPreference = ContactPreference::whatsappAlternative;
    bothEmpty.customer = noAlternative;
    EXPECT_EQ(bothEmpty.effectiveContactDestination(), QString());
}

TEST(OrderNotificationResult, NumberNotOnWhatsAppOnlyWhenTheServiceSaysSo)
{
    // Two things are needed together: exists is false and the error mentions WhatsApp, in whatever
    // letter case.
    WhatsAppResponse missing;
    missing.exists = false;
    missing.error = u"Il numero non è registrato su WHATSAPP"_s;
    EXPECT_TRUE(OrderNotificationResult::fromWhatsApp(missing, u"333"_s).isNumberNotOnWhatsApp());

    // The same error text does not count once the service reports the number as existing.
    WhatsAppResponse registered = missing;
    registered.exists = true;
    EXPECT_FALSE(OrderNotificationResult::fromWhatsApp(registered, u"333"_s).isNumberNotOnWhatsApp());

    // Without an error text, exists being false is not enough.
    WhatsAppResponse silent = missing;
    silent.error.reset();
    EXPECT_FALSE(OrderNotificationResult::fromWhatsApp(silent, u"333"_s).isNumberNotOnWhatsApp());

    // An email error that happens to contain the word is not taken for a missing number, and
    // exists stays unset because the question does not apply to email.
    EmailResponse email;
    email.error = u"whatsapp"_s;
    const OrderNotificationResult mailed = OrderNotificationResult::fromEmail(email, u"a@b.it"_s);
    EXPECT_FALSE(mailed.isNumberNotOnWhatsApp());
    EXPECT_FALSE(mailed.exists.has_value());
}

TEST(OrderNotificationResult, DestinationIsTheOneTheServiceUsed)
{
    // The service may answer with the number in another form, here with 39 in front, and that form
    // replaces the one asked for.
    WhatsAppResponse sent;
    sent.success = true;
    sent.exists = true;
    sent.phone = u"393331112222"_s;
    EXPECT_EQ(OrderNotificationResult::fromWhatsApp(sent, u"3331112222"_s).destination, u"393331112222"_s);
    // A response that names no number leaves the requested one as the destination.
    EXPECT_EQ(OrderNotificationResult::fromWhatsApp(WhatsAppResponse{}, u"3331112222"_s).destination, u"3331112222"_s);

    EmailResponse mailed;
    mailed.to = u"x@y.it"_s;
    EXPECT_EQ(OrderNotificationResult::fromEmail(mailed, u"a@b.it"_s).destination, u"x@y.it"_s);
    EXPECT_EQ(OrderNotificationResult::fromEmail(EmailResponse{}, u"a@b.it"_s).destination, u"a@b.it"_s);
    EXPECT_EQ(orderNotificationChannelLabel(OrderNotificationChannel::email), u"Email"_s);
}

} // namespace
} // namespace korvan
