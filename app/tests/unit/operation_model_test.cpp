/*
 * Checks how an operation row turns into an OperationModel and back. Most tests build a JSON row
 * through one helper, read it with readRecord and compare the fields. The write test goes the
 * other way, passing models to writeRecord and looking at which columns come out. The last test
 * covers copyWith, which changes chosen fields of a model already read. No state is shared between
 * the tests.
 */
#include "features/operations/models/operation_model.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Starts from the smallest row these tests read without an error, an id and a company, and lays
// the given columns over it.
OperationModel operationWith(const QJsonObject &extra)
{
    QJsonObject row{{u"id"_s, u"o1"_s}, {u"company_id"_s, u"c1"_s}};
    // insert replaces a key that is already there, so a test can also override the id or the
    // company.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return readRecord<OperationModel>(row);
}

// The status is present but null while the other columns are absent, so both kinds of missing
// value are covered.
TEST(OperationModelTable, ReadsMissingColumnsAsTheirDefaults)
{
    const OperationModel read = operationWith({{u"status"_s, QJsonValue::Null}});
    EXPECT_EQ(read.status, OperationStatus::draft);
    EXPECT_TRUE(read.showInDashboard);
    EXPECT_FALSE(read.isBusiness);
    EXPECT_EQ(read.note, QString());
    EXPECT_EQ(read.reference, QString());
    EXPECT_EQ(read.storeId, QString());
    EXPECT_TRUE(read.details.isEmpty());
    EXPECT_TRUE(read.attachments.isEmpty());
    EXPECT_FALSE(read.customer);
    EXPECT_FALSE(read.storeName);
}

// Neither letter case nor underscores matter when a status is matched: Waiting_For_Action and
// waitingForSupport both find their value. A word outside the set reads as draft and does not
// throw.
TEST(OperationModelTable, ReadsStatusInAnyFormAndAnUnknownOneAsDraft)
{
    const struct
    {
        QString stored;
        OperationStatus status;
    } cases[] = {{u"success"_s, OperationStatus::success},
                 {u"Waiting_For_Action"_s, OperationStatus::waitingForAction},
                 {u"waitingForSupport"_s, OperationStatus::waitingForSupport},
                 {u"FAILURE"_s, OperationStatus::failure},
                 {u"annullata"_s, OperationStatus::draft}};
    for (const auto &c : cases)
        EXPECT_EQ(operationWith({{u"status"_s, c.stored}}).status, c.status) << c.stored.toStdString();
}

TEST(OperationModelTable, ReadsEmbedsStampsAndLines)
{
    const OperationModel read = operationWith({
        {u"created_at"_s, u"2026-12-01T10:00:00.123456+00:00"_s},
        {u"stores"_s, QJsonObject{{u"name"_s, u"centro ROMA"_s}}},
        {u"staff_members"_s, QJsonObject{{u"name"_s, u"mario rossi"_s}}},
        {u"customers"_s, QJsonObject{{u"id"_s, u"k1"_s}, {u"name"_s, u"anna"_s}, {u"company_id"_s, u"c1"_s}}},
        {u"operation_details"_s, QJsonArray{QJsonObject{{u"id"_s, u"l1"_s}, {u"type"_s, u"MNP"_s}},
                                            QJsonObject{{u"id"_s, u"l2"_s}, {u"type"_s, u"Fin"_s}}}},
        {u"attachments"_s, QJsonArray{}},
    });
    ASSERT_TRUE(read.createdAt);
    // The stored stamp has microseconds, but QTime holds milliseconds, so .123456 is compared as
    // 123.
    EXPECT_EQ(read.createdAt->toUTC(), QDateTime(QDate(2026, 12, 1), QTime(10, 0, 0, 123), Qt::UTC));
    // The same instant is held in local time, which is why the line before converts it to UTC
    // first.
    EXPECT_EQ(read.createdAt->timeSpec(), Qt::LocalTime);
    // Names from embedded rows are recased word by word: centro ROMA becomes Centro Roma.
    EXPECT_EQ(read.storeName, u"Centro Roma"_s);
    EXPECT_EQ(read.staffDisplayName, u"Mario Rossi"_s);
    ASSERT_TRUE(read.customer);
    EXPECT_EQ(read.customer->id, u"k1"_s);
    // Stops here on a wrong count, since at(1) below needs two lines.
    ASSERT_EQ(read.details.size(), 2);
    EXPECT_EQ(read.details.at(1).type, OperationType::fin);
}

TEST(OperationModelTable, FailsTheReadOnABadStampOrNoCompany)
{
    EXPECT_THROW((void)operationWith({{u"updated_at"_s, u"ieri"_s}}), std::exception);
    // Built without the helper, because the helper would add the company that this row must lack.
    EXPECT_THROW((void)readRecord<OperationModel>(QJsonObject{{u"id"_s, u"o1"_s}}), std::exception);
}

TEST(OperationModelTable, WritesOnlyItsOwnColumnsAndAStoreLessOperationAsNullStore)
{
    OperationModel draft;
    draft.companyId = u"c1"_s;
    const QJsonObject written = writeRecord(draft);
    // QJsonObject returns its keys sorted, so this list has to stay in alphabetical order. A new
    // model without id, staff or customer writes no column for them.
    const QStringList keys{u"company_id"_s,        u"is_business"_s, u"note"_s,    u"reference"_s,
                           u"show_in_dashboard"_s, u"status"_s,      u"store_id"_s};
    EXPECT_EQ(written.keys(), keys);
    EXPECT_TRUE(written.value(u"store_id"_s).isNull()) << "an empty text is no store id";
    // A model built in code starts as success and hidden from the dashboard, unlike a row with
    // missing columns, which reads as draft and shown.
    EXPECT_EQ(written.value(u"status"_s), u"success"_s);
    EXPECT_EQ(written.value(u"show_in_dashboard"_s), false);

    OperationModel full = operationWith({{u"store_id"_s, u"s1"_s},
                                         {u"staff_id"_s, u"st1"_s},
                                         {u"customer_id"_s, u"k1"_s},
                                         {u"created_at"_s, u"2026-01-01T00:00:00Z"_s},
                                         {u"operation_details"_s, QJsonArray{QJsonObject{{u"id"_s, u"l1"_s}}}}});
    const QJsonObject fullWritten = writeRecord(full);
    EXPECT_EQ(fullWritten.value(u"id"_s), u"o1"_s);
    EXPECT_EQ(fullWritten.value(u"store_id"_s), u"s1"_s);
    EXPECT_EQ(fullWritten.value(u"staff_id"_s), u"st1"_s);
    EXPECT_EQ(fullWritten.value(u"customer_id"_s), u"k1"_s);
    // The stamp and the line were read into the model, so their absence here shows that writing
    // drops them.
    for (const QString &never : {u"created_at"_s, u"updated_at"_s, u"operation_details"_s, u"attachments"_s})
        EXPECT_FALSE(fullWritten.contains(never)) << never.toStdString();
}

TEST(OperationModelTable, CopyKeepsWhatIsPassedAsNone)
{
    const OperationModel read = operationWith(
        {{u"customers"_s, QJsonObject{{u"id"_s, u"k1"_s}, {u"name"_s, u"a"_s}, {u"company_id"_s, u"c1"_s}}}});
    // An empty optional means "leave as it is" to copyWith, so a customer cannot be cleared this
    // way; the reference passed beside it does change.
    const OperationModel copy =
        copyWith(read, &OperationModel::customer, std::optional<CustomerModel>(), &OperationModel::reference, u"R-1"_s);
    EXPECT_EQ(copy.customer, read.customer);
    EXPECT_EQ(copy.reference, u"R-1"_s);
}

} // namespace
} // namespace korvan
