/*
 * Maps a ticket to and from its JSON row through one static list of columns, each pairing a reader
 * with a writer. The helpers build the entries that need their own rule: amounts that default to
 * zero, timestamps kept in UTC but held in local time, and objects embedded by the query, which
 * are read and never sent. A writer that returns nullopt gives no value for its key.
 */
#include "features/tickets/models/ticket_model.h"

#include "core/data/row_reader.h"
#include "core/utils/string_extensions.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

using T = TicketModel;

// The writer yields nothing whatever the ticket holds, so a changed name or embedded record in
// memory is not sent with the ticket.
Column<T> readOnlyColumn(QString key, std::function<void(T &, const QJsonObject &)> read)
{
    return {std::move(key), Column<T>::Kind::readOnly, std::move(read),
            [](const T &) { return std::optional<QJsonValue>(); }};
}

// Any number as a real; null or absent is 0, anything else fails the read.
Column<T> amount(QString key, double T::*member)
{
    // Key and member are captured by value because the lambdas live on in the static column list,
    // long after this call. A null amount reads as 0 and is then written as 0.
    return {key, Column<T>::Kind::data,
            [key, member](T &t, const QJsonObject &r) { t.*member = row::optionalReal(r, key).value_or(0); },
            [member](const T &t) { return std::optional<QJsonValue>(t.*member); }};
}

// Sent only when set, as UTC text; read back in local time, as every screen shows it.
Column<T> stampWhenSet(QString key, std::optional<QDateTime> T::*member)
{
    return {key, Column<T>::Kind::data,
            [key, member](T &t, const QJsonObject &r) {
                // A missing stamp resets the member, so no earlier value survives a read into a
                // used record.
                const auto value = row::strictDateTime(r, key);
                t.*member = value ? std::optional(value->toLocalTime()) : std::nullopt;
            },
            [member](const T &t) {
                // At a desk two hours ahead of UTC, 10:30 is sent as 08:30 with a "Z" and reads
                // back as 10:30.
                const std::optional<QDateTime> &value = t.*member;
                return value ? std::optional<QJsonValue>(value->toUTC().toString(Qt::ISODateWithMs)) : std::nullopt;
            }};
}

// The embedded object's text under field, title-cased; none without the object.
Column<T> embeddedName(QString key, QString field, std::optional<QString> T::*member)
{
    return readOnlyColumn(key, [key, field, member](T &t, const QJsonObject &r) {
        const QJsonValue embedded = r.value(key);
        // Absent and null both mean that nothing is linked. An array or a plain text means the
        // query returned another shape, and the read fails rather than dropping the name
        // unnoticed.
        if (!embedded.isUndefined() && !embedded.isNull() && !embedded.isObject())
            throw RecordFormatError((key + u": oggetto atteso"_s).toStdString());
        // An object that lacks the field still sets the member, from an empty text; only a missing
        // object leaves it unset.
        t.*member =
            embedded.isObject() ? std::optional(myFormat(embedded.toObject().value(field).toString())) : std::nullopt;
    });
}

// Reads the embedded object as a full record of its own type, so the query must embed the columns
// that type insists on. A shipping document without doc_date, for one, throws, and since nothing
// here catches it the whole ticket fails to read.
template<typename Inner>
Column<T> embeddedRecord(QString key, std::optional<Inner> T::*member)
{
    return readOnlyColumn(key, [key, member](T &t, const QJsonObject &r) {
        const QJsonValue embedded = r.value(key);
        if (!embedded.isUndefined() && !embedded.isNull() && !embedded.isObject())
            throw RecordFormatError((key + u": oggetto atteso"_s).toStdString());
        t.*member = embedded.isObject() ? std::optional(readRecord<Inner>(embedded.toObject())) : std::nullopt;
    });
}

} // namespace

const TicketModel TicketModel::empty{};

// Built on the first call and shared afterwards. The keys of the embedded entries near the end
// must equal the names the query gives those objects, otherwise the members stay empty without an
// error.
const Columns<TicketModel> &TicketModel::columns()
{
    static const Columns<T> list{
        column::requiredId(&T::id),
        readOnlyColumn(u"created_at"_s,
                       [](T &t, const QJsonObject &r) {
                           // The same conversion to local time as in stampWhenSet, but in a
                           // read-only column, so the creation time is never sent back.
                           const auto value = row::strictDateTime(r, u"created_at"_s);
                           t.createdAt = value ? std::optional(value->toLocalTime()) : std::nullopt;
                       }),
        column::requiredText(u"company_id"_s, &T::companyId),
        column::optionalText(u"store_id"_s, &T::storeId),
        column::optionalText(u"customer_id"_s, &T::customerId),
        column::optionalText(u"target_model_id"_s, &T::targetModelId),
        column::optionalText(u"target_sn"_s, &T::targetSn),
        column::optionalText(u"source_model_id"_s, &T::sourceModelId),
        column::optionalText(u"source_sn"_s, &T::sourceSn),
        column::optionalText(u"target_password"_s, &T::targetPassword),
        column::optionalText(u"source_password"_s, &T::sourcePassword),
        amount(u"customer_price"_s, &T::customerPrice),
        amount(u"internal_cost"_s, &T::internalCost),
        stampWhenSet(u"closed_at"_s, &T::closedAt),
        stampWhenSet(u"returned_at"_s, &T::returnedAt),
        column::text(u"request"_s, &T::request),
        column::optionalText(u"created_by_id"_s, &T::createdById),
        column::optionalText(u"assigned_to_id"_s, &T::assignedToId),
        {u"warranty_type"_s, Column<T>::Kind::data,
         [](T &t, const QJsonObject &r) {
             t.warrantyType = optionalWarrantyTypeFromString(row::optionalText(r, u"warranty_type"_s));
         },
         [](const T &t) {
             // Reading always sets a warranty, but a ticket built in memory may have none; it is
             // stored as "no_warranty" rather than null.
             return std::optional<QJsonValue>(warrantyTypeValue(t.warrantyType.value_or(WarrantyType::noWarranty)));
         }},
        column::optionalText(u"public_notes"_s, &T::publicNotes),
        column::optionalText(u"internal_notes"_s, &T::internalNotes),
        column::optionalText(u"reference_id"_s, &T::referenceId),
        column::optionalText(u"alternative_phone_number"_s, &T::alternativePhoneNumber),
        column::enumeration(u"contact_preference"_s, &T::contactPreference, &contactPreferenceFromString,
                            &contactPreferenceValue),
        column::flag(u"has_courtesy_device"_s, &T::hasCourtesyDevice, false),
        {u"ticket_type"_s, Column<T>::Kind::data,
         [](T &t, const QJsonObject &r) {
             // Two rules meet here: the column must hold a text, yet a text that names no known
             // type is accepted as other.
             t.ticketType = ticketTypeFromString(row::requiredText(r, u"ticket_type"_s));
         },
         [](const T &t) { return std::optional<QJsonValue>(ticketTypeValue(t.ticketType)); }},
        {u"ticket_status"_s, Column<T>::Kind::data,
         [](T &t, const QJsonObject &r) {
             // An unknown status reads as open. The "waiting_for_return" that the shipping
             // repository writes straight to the table comes back through here as
             // waitingForReturn.
             t.ticketStatus = ticketStatusFromString(row::requiredText(r, u"ticket_status"_s));
         },
         [](const T &t) { return std::optional<QJsonValue>(ticketStatusValue(t.ticketStatus)); }},
        stampWhenSet(u"estimated_delivery_at"_s, &T::estimatedDeliveryAt),
        column::omittedWhenNull(column::optionalEnumeration(u"ticket_result"_s, &T::ticketResult,
                                                            &ticketResultFromString, &ticketResultValue)),
        column::optionalText(u"resolution_notes"_s, &T::resolutionNotes),
        column::optionalText(u"included_accessories"_s, &T::includedAccessories),
        column::optionalText(u"shipping_document_id"_s, &T::shippingDocumentId),
        embeddedRecord(u"customer"_s, &T::customer),
        embeddedName(u"target_model"_s, u"name_with_brand"_s, &T::targetModelName),
        embeddedName(u"source_model"_s, u"name_with_brand"_s, &T::sourceModelName),
        embeddedName(u"created_by"_s, u"name"_s, &T::createdByName),
        embeddedName(u"assigned_to"_s, u"name"_s, &T::assignedToName),
        embeddedRecord(u"shipping_documents"_s, &T::shippingDocument),
    };
    return list;
}

TicketModel clearEstimatedDelivery(TicketModel ticket)
{
    // The ticket is a by-value copy, so the caller's own keeps its date. With the member empty,
    // the writer of estimated_delivery_at yields no value.
    ticket.estimatedDeliveryAt.reset();
    return ticket;
}

} // namespace korvan
