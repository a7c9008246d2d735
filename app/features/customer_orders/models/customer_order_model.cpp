/*
 * Maps a customer order to and from its database row and answers a few questions about the held
 * order. One column table drives both directions: a reader fills the field from the row, and a
 * writer gives the value to store or nothing for columns that are only read. Readers are lenient,
 * so a missing or oddly typed quantity, amount or tag does not stop an order from loading, while
 * writers trim texts and turn dates back to UTC. The remaining functions build the order's page
 * link, choose where a notice goes and make changed copies.
 */
#include "features/customer_orders/models/customer_order_model.h"

#include "core/config/public_address.h"
#include "core/utils/string_extensions.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

using O = CustomerOrderModel;

Column<O> dataColumn(QString key, std::function<void(O &, const QJsonObject &)> read,
                     std::function<std::optional<QJsonValue>(const O &)> write)
{
    return {std::move(key), Column<O>::Kind::data, std::move(read), std::move(write)};
}

// Embedded objects and backend stamps: read, never written.
Column<O> readOnlyColumn(QString key, std::function<void(O &, const QJsonObject &)> read)
{
    // The empty optional means that there is no value to write, which differs from the JSON null
    // that nullableUtc() and trimmedOrNull() give for an absent field.
    return {std::move(key), Column<O>::Kind::readOnly, std::move(read),
            [](const O &) { return std::optional<QJsonValue>(); }};
}

std::optional<QDateTime> localDateTime(const QJsonObject &row, const QString &key)
{
    const auto value = row::lenientDateTime(row, key);
    return value ? std::optional(value->toLocalTime()) : std::nullopt;
}

// An absent date is written as an explicit null, so that an update can clear a date stored
// earlier.
QJsonValue nullableUtc(const std::optional<QDateTime> &value)
{
    return value ? QJsonValue(utcIsoText(*value)) : QJsonValue(QJsonValue::Null);
}

// Any number counts, truncated; absent, or below 1, is a single piece.
int quantityOf(const QJsonValue &value)
{
    // 2.9 becomes 2, while 0.5 truncates to 0 and so becomes 1; a number sent as text also counts
    // as 1. The upper limit is applied before the cast because converting a double beyond the
    // range of int is undefined.
    const double number = value.isDouble() ? std::trunc(value.toDouble()) : 0;
    return number < 1 ? 1 : static_cast<int>(std::min(number, 2147483647.0));
}

double amountOf(const QJsonValue &value)
{
    // A number sent as text is not parsed and gives 0, as null does.
    return value.isDouble() ? value.toDouble() : 0;
}

// Drops blank tags and keeps the order and any duplicates. It serves both reading and writing, so
// tags typed in the form end up in the same shape as tags read from a row.
QStringList trimmedTags(const QStringList &tags)
{
    QStringList kept;
    for (const QString &tag : tags)
        if (const QString trimmed = tag.trimmed(); !trimmed.isEmpty())
            kept.append(trimmed);
    return kept;
}

QStringList tagsOf(const QJsonValue &value)
{
    QStringList texts;
    // A value that is not an array gives no tags. A number such as 12 becomes the text "12", and a
    // null becomes an empty text that trimmedTags() drops.
    for (const QJsonValue entry : value.toArray())
        texts.append(entry.isString() ? entry.toString() : entry.toVariant().toString());
    return trimmedTags(texts);
}

// The embedded object's name, title-cased; none without the object.
std::optional<QString> embeddedName(const QJsonObject &row, const QString &key)
{
    const QJsonValue embedded = row.value(key);
    if (!embedded.isObject())
        return std::nullopt;
    return myFormat(embedded.toObject().value(u"name"_s).toString());
}

QJsonValue trimmedOrNull(const std::optional<QString> &text)
{
    // Only an absent text becomes null; one made of spaces is written as an empty string.
    return text ? QJsonValue(text->trimmed()) : QJsonValue(QJsonValue::Null);
}

} // namespace

QString utcIsoText(const QDateTime &dateTime)
{
    // An invalid date gives an empty text, not null, so orderDate has to be set before a record is
    // written.
    return dateTime.toUTC().toString(Qt::ISODateWithMs);
}

const Columns<CustomerOrderModel> &CustomerOrderModel::columns()
{
    // Built at the first call and shared afterwards. The order of the entries matters to readers
    // that rely on a field filled by an earlier one.
    static const Columns<O> list{
        column::id(&O::id),
        readOnlyColumn(u"created_at"_s,
                       [](O &o, const QJsonObject &r) { o.createdAt = localDateTime(r, u"created_at"_s); }),
        readOnlyColumn(u"updated_at"_s,
                       [](O &o, const QJsonObject &r) { o.updatedAt = localDateTime(r, u"updated_at"_s); }),
        // Read after created_at, which stands in for a missing order date. A row with neither leaves it
        // unset, for the repository to date with its clock.
        dataColumn(
            u"order_date"_s,
            [](O &o, const QJsonObject &r) {
                // createdAt has already been converted, so the date is in local time whichever
                // source it comes from.
                o.orderDate = localDateTime(r, u"order_date"_s).value_or(o.createdAt.value_or(QDateTime()));
            },
            [](const O &o) { return std::optional<QJsonValue>(utcIsoText(o.orderDate)); }),
        column::text(u"company_id"_s, &O::companyId),
        column::optionalText(u"store_id"_s, &O::storeId),
        readOnlyColumn(u"stores"_s,
                       [](O &o, const QJsonObject &r) { o.storeDisplayName = embeddedName(r, u"stores"_s); }),
        column::omittedWhenNull(column::optionalText(u"created_by_id"_s, &O::createdById)),
        readOnlyColumn(u"staff_members"_s,
                       [](O &o, const QJsonObject &r) { o.createdByName = embeddedName(r, u"staff_members"_s); }),
        column::optionalText(u"customer_id"_s, &O::customerId),
        readOnlyColumn(u"customers"_s,
                       [](O &o, const QJsonObject &r) {
                           const QJsonValue customer = r.value(u"customers"_s);
                           // A missing customer resets the field, so reading into a used record
                           // leaves no old customer behind. customerId is read separately and can
                           // be set while this one is empty.
                           o.customer = customer.isObject()
                                            ? std::optional(readRecord<CustomerModel>(customer.toObject()))
                                            : std::nullopt;
                       }),
        dataColumn(
            u"product_description"_s,
            [](O &o, const QJsonObject &r) { o.productDescription = row::textOr(r, u"product_description"_s); },
            [](const O &o) { return std::optional<QJsonValue>(o.productDescription.trimmed()); }),
        dataColumn(
            u"quantity"_s, [](O &o, const QJsonObject &r) { o.quantity = quantityOf(r.value(u"quantity"_s)); },
            [](const O &o) { return std::optional<QJsonValue>(std::max(o.quantity, 1)); }),
        dataColumn(
            u"notes"_s, [](O &o, const QJsonObject &r) { o.notes = row::textOr(r, u"notes"_s); },
            [](const O &o) { return std::optional<QJsonValue>(o.notes.trimmed()); }),
        dataColumn(
            u"price"_s, [](O &o, const QJsonObject &r) { o.price = amountOf(r.value(u"price"_s)); },
            [](const O &o) { return std::optional<QJsonValue>(o.price); }),
        dataColumn(
            u"deposit"_s, [](O &o, const QJsonObject &r) { o.deposit = amountOf(r.value(u"deposit"_s)); },
            [](const O &o) { return std::optional<QJsonValue>(o.deposit); }),
        dataColumn(
            u"external_code"_s, [](O &o, const QJsonObject &r) { o.externalCode = row::textOr(r, u"external_code"_s); },
            [](const O &o) { return std::optional<QJsonValue>(o.externalCode.trimmed()); }),
        column::enumeration(u"status"_s, &O::status, &customerOrderStatusFromString, &customerOrderStatusValue),
        dataColumn(
            u"tags"_s, [](O &o, const QJsonObject &r) { o.tags = tagsOf(r.value(u"tags"_s)); },
            [](const O &o) { return std::optional<QJsonValue>(QJsonArray::fromStringList(trimmedTags(o.tags))); }),
        column::enumeration(u"contact_preference"_s, &O::contactPreference, &contactPreferenceFromString,
                            &contactPreferenceValue),
        dataColumn(
            u"alternative_phone_number"_s,
            [](O &o, const QJsonObject &r) {
                o.alternativePhoneNumber = row::optionalText(r, u"alternative_phone_number"_s);
            },
            [](const O &o) { return std::optional(trimmedOrNull(o.alternativePhoneNumber)); }),
        column::flag(u"customer_notified"_s, &O::customerNotified, false),
        dataColumn(
            u"customer_notified_at"_s,
            [](O &o, const QJsonObject &r) { o.customerNotifiedAt = localDateTime(r, u"customer_notified_at"_s); },
            [](const O &o) { return std::optional(nullableUtc(o.customerNotifiedAt)); }),
        readOnlyColumn(u"attachments"_s,
                       [](O &o, const QJsonObject &r) {
                           // Readers may run on a record that already holds files; without the
                           // clearing, the loop would append to them.
                           o.attachments.clear();
                           for (const QJsonValue entry : r.value(u"attachments"_s).toArray())
                               o.attachments.append(readRecord<AttachmentModel>(entry.toObject()));
                       }),
    };
    return list;
}

QString CustomerOrderModel::deepLinkUrl(const PublicAddress &address) const
{
    if (!id || id->isEmpty())
        return {};
    // An order with id 42 asks the public address for the page /orders/form/42.
    return address.page(u"/orders/form/"_s + *id).toString();
}

QString CustomerOrderModel::effectiveContactDestination() const
{
    const ContactPreferenceInfo &info = contactPreferenceInfo(contactPreference);
    // Email is settled first and never falls back to a phone number: without a customer, or with a
    // blank address, the result is empty.
    if (info.isEmail)
        return customer ? customer->email.trimmed() : QString();
    if (info.usesAlternativeContact) {
        // The number typed on the order wins over the customer's alternative one. If both are
        // blank the result is empty; the main phone number is not tried, because it belongs to
        // another preference.
        const QString own = alternativePhoneNumber.value_or(QString()).trimmed();
        if (!own.isEmpty())
            return own;
        return customer ? customer->alternativePhoneNumber.trimmed() : QString();
    }
    return customer ? customer->phoneNumber.trimmed() : QString();
}

CustomerOrderModel withQuantity(CustomerOrderModel order, int quantity)
{
    // Both 0 and -3 give 1, the same floor the column applies when it reads and writes.
    order.quantity = std::max(quantity, 1);
    return order;
}

// The order is taken by value, so the caller's own stays as it was. Only the time is removed; the
// customerNotified flag keeps its value.
CustomerOrderModel withoutNotifiedAt(CustomerOrderModel order)
{
    order.customerNotifiedAt.reset();
    return order;
}

} // namespace korvan
