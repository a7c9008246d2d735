/*
 * Pins how tickets, shipping documents and tracking entries travel between JSON rows and records.
 * readRecord turns a row into a record, filling in defaults or throwing, and writeRecord produces
 * the row to store, leaving out embedded rows and some unset columns. The enumerations and their
 * stored texts come first, since the records rely on them. Most tests start from a small valid row
 * and change one thing, so a failure points at that change.
 */
#include "features/tickets/models/ticket_model.h"
#include "features/tickets/models/ticket_status_visuals.h"
#include "features/tracking/models/tracking_model.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Gives a small row that reads without error. Inserting an extra under an existing key replaces
// its value, so ticketRow({{"ticket_status", 3}}) yields a row whose status is a number and not
// "open".
QJsonObject ticketRow(QJsonObject extra = {})
{
    QJsonObject row{{u"id"_s, u"t1"_s},
                    {u"company_id"_s, u"c1"_s},
                    {u"ticket_type"_s, u"repair"_s},
                    {u"ticket_status"_s, u"open"_s},
                    {u"created_at"_s, u"2026-03-05T08:07:00+00:00"_s}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

QJsonObject attachmentRow(const QString &id)
{
    return {{u"id"_s, id}, {u"name"_s, id}, {u"extension"_s, u"pdf"_s}, {u"company_id"_s, u"c1"_s}};
}

// Matching is exact, with no trimming or case folding: "Ready" reads as open and " repair" as
// other. An unknown text does not throw, so a row with an unfamiliar value can still be loaded.
TEST(TicketEnumerations, ReadOnlyTheirExactStoredValueElseTheirFallback)
{
    const auto status = [](QString text) { return ticketStatusFromString(text); };
    EXPECT_EQ(status(u"waiting_for_quote"_s), TicketStatus::waitingForQuote);
    EXPECT_EQ(status(u"archived"_s), TicketStatus::open);
    EXPECT_EQ(status(u"Ready"_s), TicketStatus::open);
    EXPECT_EQ(ticketStatusFromString(std::nullopt), TicketStatus::open);
    EXPECT_EQ(ticketTypeFromString(u"data_transfer"_s), TicketType::dataTransfer);
    EXPECT_EQ(ticketTypeFromString(u"Repair"_s), TicketType::other);
    EXPECT_EQ(ticketTypeFromString(u" repair"_s), TicketType::other);
    EXPECT_EQ(warrantyTypeFromString(u"provider_warranty"_s), WarrantyType::providerWarranty);
    EXPECT_EQ(warrantyTypeFromString(std::nullopt), WarrantyType::noWarranty);
    // The result is the one enumeration here that keeps "nothing stored" apart: null stays empty,
    // while an unknown text such as "partial" becomes success.
    EXPECT_EQ(ticketResultFromString(std::nullopt), std::nullopt);
    EXPECT_EQ(ticketResultFromString(u"failure"_s), TicketResult::failure);
    EXPECT_EQ(ticketResultFromString(u"partial"_s), TicketResult::success);

    // Writes each listed member and reads it back. A member whose stored text is not recognised
    // would come back as the fallback and, unless it is the fallback itself, fail here.
    for (const TicketStatus member : kTicketStatuses)
        EXPECT_EQ(ticketStatusFromString(ticketStatusValue(member)), member);
    for (const TicketType member : kTicketTypes)
        EXPECT_EQ(ticketTypeFromString(ticketTypeValue(member)), member);
    for (const WarrantyType member : kWarrantyTypes)
        EXPECT_EQ(warrantyTypeFromString(warrantyTypeValue(member)), member);
    // A status has three texts: the stored waiting_for_quote, the name waitingForQuote, and an
    // Italian label for the screen. Only the stored one is accepted when reading.
    EXPECT_EQ(ticketStatusLabel(TicketStatus::waitingForShipping), u"In attesa di spedire"_s);
    EXPECT_EQ(ticketStatusName(TicketStatus::waitingForQuote), u"waitingForQuote"_s);
    EXPECT_EQ(ticketTypeLabel(TicketType::softwareSetup), u"Impost. software"_s);
    EXPECT_EQ(warrantyTypeLabel(WarrantyType::noWarranty), u"Fuori garanzia"_s);
    EXPECT_EQ(ticketResultLabel(TicketResult::failure), u"Non Risolto (KO)"_s);
}

TEST(TicketEnumerations, StatusVisualsShareAmberAndTheHourglassForTheThreeStoppedStates)
{
    // The three states share one colour and icon, so on screen they are told apart by their label
    // alone.
    for (const TicketStatus stopped :
         {TicketStatus::waitingForParts, TicketStatus::waitingForQuote, TicketStatus::waitingForCustomer}) {
        EXPECT_EQ(TicketStatusVisuals::of(stopped),
                  (TicketStatusVisuals{QColor(0xFF, 0xA0, 0x00), TicketStatusIcon::hourglassEmpty}));
    }
    EXPECT_EQ(TicketStatusVisuals::of(TicketStatus::closed),
              (TicketStatusVisuals{QColor(0xBD, 0xBD, 0xBD), TicketStatusIcon::lockOutline}));
    EXPECT_EQ(TicketStatusVisuals::of(TicketStatus::waitingForShipping).icon, TicketStatusIcon::localShippingOutlined);
    EXPECT_NE(TicketStatusVisuals::of(TicketStatus::waitingForShipping).color,
              TicketStatusVisuals::of(TicketStatus::waitingForReturn).color);
    // QPixmap needs a running QGuiApplication, so this test depends on the test program having
    // created one.
    EXPECT_FALSE(TicketStatusVisuals::pixmap(TicketStatus::ready, 16).isNull());
}

TEST(TicketModelTest, ToMapWritesTheWholeRowAndTheStampsOnlyWhenSet)
{
    TicketModel ticket = TicketModel::empty;
    ticket.companyId = u"c1"_s;
    // These columns are missing from the row while unset, where the others are sent as null. A new
    // column that should be skipped when empty has to be added to this list, or the loop below
    // fails.
    const QStringList onlyWhenSet{u"id"_s, u"closed_at"_s, u"returned_at"_s, u"estimated_delivery_at"_s,
                                  u"ticket_result"_s};
    const QJsonObject fresh = writeRecord(ticket);
    // Every other written column goes in each time, null when the record holds none, so an update clears it.
    for (const Column<TicketModel> &column : TicketModel::columns())
        if (column.kind != Column<TicketModel>::Kind::readOnly) {
            EXPECT_EQ(fresh.contains(column.key), !onlyWhenSet.contains(column.key)) << column.key.toStdString();
        }
    // An untouched ticket already writes real values here: the price is the number 0 and not null,
    // and the type, status, warranty and contact preference have their defaults.
    EXPECT_EQ(fresh.value(u"warranty_type"_s), u"no_warranty"_s);
    EXPECT_TRUE(fresh.value(u"customer_price"_s).isDouble());
    EXPECT_EQ(fresh.value(u"customer_price"_s).toDouble(), 0.0);
    EXPECT_TRUE(fresh.value(u"store_id"_s).isNull());
    EXPECT_EQ(fresh.value(u"ticket_type"_s), u"repair"_s);
    EXPECT_EQ(fresh.value(u"ticket_status"_s), u"open"_s);
    EXPECT_EQ(fresh.value(u"contact_preference"_s), u"whatsapp_primary"_s);

    // A local time, while the stamp is written in UTC with milliseconds and a closing Z. In a zone
    // one hour ahead, 09:07 is written as 08:07:00.000Z.
    const QDateTime when(QDate(2026, 3, 5), QTime(9, 7));
    ticket.id = u"t1"_s;
    ticket.closedAt = when;
    ticket.returnedAt = when;
    ticket.estimatedDeliveryAt = when;
    ticket.ticketResult = TicketResult::failure;
    ticket.assignedToId = u"s2"_s;
    // The customer and the model name are filled in so that their absence from the written row
    // shows they are held back, and not merely empty.
    ticket.customer = CustomerModel{};
    ticket.targetModelName = u"Apple iPhone 13"_s;
    const QJsonObject written = writeRecord(ticket);
    for (const QString &key : onlyWhenSet)
        EXPECT_TRUE(written.contains(key)) << key.toStdString();
    EXPECT_EQ(written.value(u"estimated_delivery_at"_s), when.toUTC().toString(Qt::ISODateWithMs));
    EXPECT_TRUE(written.value(u"estimated_delivery_at"_s).toString().endsWith(u'Z'));
    EXPECT_EQ(written.value(u"ticket_result"_s), u"failure"_s);
    EXPECT_EQ(written.value(u"assigned_to_id"_s), u"s2"_s);
    for (const QString &embed : {u"customer"_s, u"target_model"_s, u"source_model"_s, u"created_by"_s, u"assigned_to"_s,
                                 u"shipping_documents"_s, u"created_at"_s})
        EXPECT_FALSE(written.contains(embed)) << embed.toStdString();
}

TEST(TicketModelTest, FromMapReadsNumbersEmbedsAndLocalTimes)
{
    // A whole JSON number reads as a price with decimals, and an explicit null cost reads as 0,
    // the same as a missing one would have to be told apart from nowhere else in the record.
    const TicketModel plain =
        readRecord<TicketModel>(ticketRow({{u"customer_price"_s, 50}, {u"internal_cost"_s, QJsonValue()}}));
    EXPECT_DOUBLE_EQ(plain.customerPrice, 50.0);
    EXPECT_DOUBLE_EQ(plain.internalCost, 0.0);
    EXPECT_EQ(plain.warrantyType, WarrantyType::noWarranty);
    EXPECT_FALSE(plain.ticketResult);
    EXPECT_FALSE(plain.targetModelName);
    EXPECT_FALSE(plain.shippingDocument);
    EXPECT_EQ(plain.contactPreference, ContactPreference::whatsappPrimary);
    ASSERT_TRUE(plain.createdAt);
    // The row's +00:00 time is converted to local time for display but stays the same instant, so
    // the comparison goes through UTC and holds in whatever zone the test runs.
    EXPECT_EQ(plain.createdAt->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(plain.createdAt->toUTC(), QDateTime(QDate(2026, 3, 5), QTime(8, 7), Qt::UTC));

    const QJsonObject document{{u"id"_s, u"d1"_s},
                               {u"company_id"_s, u"c1"_s},
                               {u"ticket_ids"_s, QJsonArray{u"t1"_s}},
                               {u"provider_id"_s, u"p1"_s},
                               {u"destination_location_id"_s, u"l1"_s},
                               {u"doc_number"_s, u"DDT-1"_s},
                               {u"doc_date"_s, u"2026-03-05T09:07:00"_s},
                               {u"attachments"_s, QJsonArray{attachmentRow(u"a1"_s), attachmentRow(u"a2"_s)}}};
    // Embedded rows are flattened on reading: the model and the creator become plain names with
    // their capitals restored, such as "apple iphone 13" to "Apple iPhone 13". The customer and
    // the shipping document become records of their own, the latter with its list of attachments.
    const TicketModel full = readRecord<TicketModel>(
        ticketRow({{u"target_model"_s, QJsonObject{{u"name_with_brand"_s, u"apple iphone 13"_s}}},
                   {u"created_by"_s, QJsonObject{{u"name"_s, u"mario rossi"_s}}},
                   {u"customer"_s, QJsonObject{{u"id"_s, u"k1"_s}, {u"company_id"_s, u"c1"_s}, {u"name"_s, u"anna"_s}}},
                   {u"shipping_documents"_s, document},
                   {u"ticket_result"_s, u"partial"_s},
                   {u"estimated_delivery_at"_s, u"2026-03-06T08:07:00Z"_s}}));
    EXPECT_EQ(full.targetModelName, u"Apple iPhone 13"_s);
    EXPECT_EQ(full.createdByName, u"Mario Rossi"_s);
    ASSERT_TRUE(full.customer);
    ASSERT_TRUE(full.shippingDocument);
    EXPECT_EQ(full.shippingDocument->attachments.size(), 2);
    EXPECT_EQ(full.ticketResult, TicketResult::success);
    EXPECT_EQ(full.estimatedDeliveryAt->timeSpec(), Qt::LocalTime);
}

TEST(TicketModelTest, FromMapRefusesRowsWithoutTheirKeysOrWithWrongTypes)
{
    // Each row differs from a valid one in a single point, so that point must be what is refused.
    // The lambdas are called on the spot because QJsonObject::remove changes the object in place
    // and does not return it.
    const std::vector<std::pair<const char *, QJsonObject>> cases{
        {"no id",
         [] {
             QJsonObject r = ticketRow();
             r.remove(u"id"_s);
             return r;
         }()},
        {"no company",
         [] {
             QJsonObject r = ticketRow();
             r.remove(u"company_id"_s);
             return r;
         }()},
        {"no type",
         [] {
             QJsonObject r = ticketRow();
             r.remove(u"ticket_type"_s);
             return r;
         }()},
        {"status not text", ticketRow({{u"ticket_status"_s, 3}})},
        {"price as text", ticketRow({{u"customer_price"_s, u"12"_s}})},
        {"date not a date", ticketRow({{u"closed_at"_s, u"ieri"_s}})},
        {"embed not an object", ticketRow({{u"customer"_s, u"k1"_s}})},
    };
    for (const auto &[name, row] : cases)
        EXPECT_ANY_THROW((void)readRecord<TicketModel>(row)) << name;
}

TEST(TicketModelTest, CopiesKeepWhatTheyAreNotGivenAndOnlyTheClearFlagEmptiesTheDelivery)
{
    TicketModel ticket = readRecord<TicketModel>(ticketRow({{u"assigned_to_id"_s, u"s1"_s},
                                                            {u"resolution_notes"_s, u"ok"_s},
                                                            {u"estimated_delivery_at"_s, u"2026-03-06T08:07:00Z"_s}}));
    // An empty optional means "not given" to copyWith, so the assignee s1 survives. It follows
    // that copyWith cannot empty such a field, which is why the delivery date has a function of
    // its own for that.
    const TicketModel kept = copyWith(ticket, &TicketModel::assignedToId, std::optional<QString>(),
                                      &TicketModel::request, u"Nuova richiesta"_s);
    EXPECT_EQ(kept.assignedToId, u"s1"_s);
    EXPECT_EQ(kept.request, u"Nuova richiesta"_s);
    EXPECT_EQ(kept.resolutionNotes, u"ok"_s);
    EXPECT_EQ(kept.estimatedDeliveryAt, ticket.estimatedDeliveryAt);

    // A date is set first and cleared after, so the result shows that clearing wins over a value
    // just given. The cleared column is then left out of the written row, not sent as null.
    const TicketModel cleared = clearEstimatedDelivery(
        copyWith(ticket, &TicketModel::estimatedDeliveryAt, std::optional(QDateTime::currentDateTime())));
    EXPECT_FALSE(cleared.estimatedDeliveryAt);
    EXPECT_FALSE(writeRecord(cleared).contains(u"estimated_delivery_at"_s));
    EXPECT_EQ(cleared.resolutionNotes, u"ok"_s);
}

TEST(ShippingDocumentModelTest, ReadsItsDefaultsWritesWithoutZoneAndIgnoresTheCompanyInEquality)
{
    const QJsonObject row{{u"company_id"_s, u"c1"_s},
                          {u"ticket_ids"_s, QJsonArray{u"t1"_s, u"t2"_s}},
                          {u"provider_id"_s, u"p1"_s},
                          {u"destination_location_id"_s, u"l1"_s},
                          {u"doc_number"_s, u"DDT-2026-0001"_s},
                          {u"doc_date"_s, u"2026-03-05T09:07:00"_s}};
    // The row has no id, package count, reason or weight. The count and the reason get defaults,
    // while the weight stays empty and is later written as null.
    const ShippingDocumentModel document = readRecord<ShippingDocumentModel>(row);
    EXPECT_EQ(document.packageCount, 1);
    EXPECT_EQ(document.shippingReason, u"Riparazione esterna"_s);
    EXPECT_FALSE(document.weight);
    EXPECT_EQ(document.ticketIds, (QStringList{u"t1"_s, u"t2"_s}));
    const QJsonObject written = writeRecord(document);
    EXPECT_FALSE(written.contains(u"id"_s));
    EXPECT_FALSE(written.contains(u"attachments"_s));
    EXPECT_TRUE(written.value(u"weight"_s).isNull());
    // The document's date is a clock time without a zone: 09:07 goes in and 09:07 comes out, with
    // milliseconds added but no Z. Ticket stamps, by contrast, are converted to UTC.
    EXPECT_EQ(written.value(u"doc_date"_s), u"2026-03-05T09:07:00.000"_s);

    // Equality skips the company, so two documents that differ only there count as the same. Code
    // that compares documents across companies must check companyId itself.
    ShippingDocumentModel other = document;
    other.companyId = u"c2"_s;
    EXPECT_EQ(other, document);
    other.docNumber = u"DDT-2026-0002"_s;
    EXPECT_NE(other, document);
    ShippingDocumentModel stored = document;
    stored.id = u"d1"_s;
    EXPECT_TRUE(writeRecord(stored).contains(u"id"_s));
}

TEST(TrackingModelTest, ReadsFallbacksAndWritesANewEntryWithoutIdOrTime)
{
    // Both type texts are unknown here and fall back, "call" to a manual note and "invoice" to a
    // ticket. A null is_internal reads as true, so an entry of unclear visibility is treated as
    // internal.
    const TrackingModel read = readRecord<TrackingModel>({{u"id"_s, u"e1"_s},
                                                          {u"created_at"_s, u"2026-03-05T08:07:00Z"_s},
                                                          {u"company_id"_s, u"c1"_s},
                                                          {u"parent_id"_s, u"t1"_s},
                                                          {u"parent_type"_s, u"invoice"_s},
                                                          {u"event_type"_s, u"call"_s},
                                                          {u"is_internal"_s, QJsonValue()},
                                                          {u"message"_s, u"ciao"_s},
                                                          {u"staff_members"_s, QJsonObject{{u"name"_s, u"Mario"_s}}}});
    EXPECT_EQ(read.eventType, TrackingType::manualNote);
    EXPECT_EQ(read.parentType, TrackingParentType::ticket);
    EXPECT_TRUE(read.isInternal);
    EXPECT_EQ(read.staffName, u"Mario"_s);
    EXPECT_EQ(read.createdAt.timeSpec(), Qt::LocalTime);

    // The entry is given a time, yet created_at is missing from the written row, so that time
    // serves the record in memory and is not sent.
    const TrackingModel entry = ticketEvent(QDateTime(QDate(2026, 3, 5), QTime(9, 7)), u"c1"_s,
                                            u"Lavorazione sospesa"_s, u"t1"_s, TrackingType::statusChange, false);
    const QJsonObject written = writeRecord(entry);
    EXPECT_FALSE(written.contains(u"id"_s));
    EXPECT_FALSE(written.contains(u"created_at"_s));
    EXPECT_FALSE(written.contains(u"staff_members"_s));
    EXPECT_TRUE(written.value(u"staff_id"_s).isNull());
    // Tracking types are stored in the form statusChange, unlike ticket values such as
    // waiting_for_quote, so the two spellings must not be mixed.
    EXPECT_EQ(written.value(u"event_type"_s), u"statusChange"_s);
    EXPECT_EQ(written.value(u"parent_type"_s), u"ticket"_s);
    EXPECT_EQ(written.value(u"is_internal"_s), false);

    // Removes one key at a time from the same row. The parent and event types have fallbacks for
    // unknown texts, but a missing key is still refused.
    for (const char *missing : {"created_at", "company_id", "parent_id", "parent_type", "event_type", "message"}) {
        QJsonObject row{{u"created_at"_s, u"2026-03-05T08:07:00Z"_s},
                        {u"company_id"_s, u"c1"_s},
                        {u"parent_id"_s, u"t1"_s},
                        {u"parent_type"_s, u"ticket"_s},
                        {u"event_type"_s, u"manualNote"_s},
                        {u"message"_s, u"m"_s}};
        row.remove(QString::fromUtf8(missing));
        EXPECT_ANY_THROW((void)readRecord<TrackingModel>(row)) << missing;
    }
}

} // namespace
} // namespace korvan
