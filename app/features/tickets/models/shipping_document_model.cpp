/*
 * Maps a transport document to and from its JSON row through one static list of columns, and
 * defines when two documents are equal. Each column pairs a reader, which fills the field, with a
 * writer, which yields the value to send. The shipping repository leans on the equality to decide
 * whether a stored PDF still matches.
 */
#include "features/tickets/models/shipping_document_model.h"

#include "core/data/row_reader.h"

#include <QJsonArray>

#include <tuple>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

using D = ShippingDocumentModel;

// Ids may arrive as text or as numbers: 17 becomes "17" by way of QVariant. A value that is not an
// array gives an empty list.
QStringList idTexts(const QJsonValue &value)
{
    QStringList ids;
    for (const QJsonValue entry : value.toArray())
        ids.append(entry.isString() ? entry.toString() : entry.toVariant().toString());
    return ids;
}

// The zone is dropped on both ways: the paper's date is the one the desk's clock showed.
QDateTime wallClock(const QJsonObject &row, const QString &key)
{
    const QDateTime parsed = row::strictDateTime(row, key).value_or(QDateTime());
    if (!parsed.isValid())
        throw RecordFormatError((key + u": data mancante"_s).toStdString());
    // Rebuilt from the bare date and time, so the digits stay as parsed and no conversion moves
    // the hour.
    return QDateTime(parsed.date(), parsed.time());
}

} // namespace

const Columns<ShippingDocumentModel> &ShippingDocumentModel::columns()
{
    static const Columns<D> list{
        column::id(&D::id),
        column::requiredText(u"company_id"_s, &D::companyId),
        {u"ticket_ids"_s, Column<D>::Kind::data,
         [](D &d, const QJsonObject &r) { d.ticketIds = idTexts(r.value(u"ticket_ids"_s)); },
         [](const D &d) { return std::optional<QJsonValue>(QJsonArray::fromStringList(d.ticketIds)); }},
        column::requiredText(u"provider_id"_s, &D::providerId),
        column::requiredText(u"destination_location_id"_s, &D::destinationLocationId),
        column::requiredText(u"doc_number"_s, &D::docNumber),
        {u"doc_date"_s, Column<D>::Kind::data,
         [](D &d, const QJsonObject &r) { d.docDate = wallClock(r, u"doc_date"_s); },
         [](const D &d) {
             // A local QDateTime prints no offset in ISO form: half past nine ends in
             // "T09:30:00.000", with no "Z" behind it.
             return std::optional<QJsonValue>(
                 QDateTime(d.docDate.date(), d.docDate.time()).toString(Qt::ISODateWithMs));
         }},
        {u"package_count"_s, Column<D>::Kind::data,
         [](D &d, const QJsonObject &r) {
             // An absent or null count reads as one parcel, the same as the field's default.
             const QJsonValue value = r.value(u"package_count"_s);
             d.packageCount = value.isUndefined() || value.isNull() ? 1 : row::requiredInteger(r, u"package_count"_s);
         },
         [](const D &d) { return std::optional<QJsonValue>(d.packageCount); }},
        column::optionalReal(u"weight"_s, &D::weight),
        column::text(u"shipping_reason"_s, &D::shippingReason, kDefaultShippingReason),
        column::optionalText(u"notes"_s, &D::notes),
        {u"attachments"_s, Column<D>::Kind::readOnly,
         [](D &d, const QJsonObject &r) {
             // Cleared first, so that reading into a record that already holds files replaces them
             // instead of adding to them.
             d.attachments.clear();
             for (const QJsonValue entry : row::optionalArray(r, u"attachments"_s).value_or(QJsonArray()))
                 d.attachments.append(readRecord<AttachmentModel>(entry.toObject()));
         },
         [](const D &) { return std::optional<QJsonValue>(); }},
    };
    return list;
}

bool ShippingDocumentModel::operator==(const ShippingDocumentModel &other) const
{
    // The tuples hold references, so nothing is copied. A new printed field must be added here
    // too, or a correction to it alone would leave the old PDF in place.
    const auto fields = [](const D &d) {
        return std::tie(d.id, d.docNumber, d.ticketIds, d.providerId, d.destinationLocationId, d.docDate,
                        d.packageCount, d.weight, d.shippingReason, d.notes, d.attachments);
    };
    return fields(*this) == fields(other);
}

} // namespace korvan
