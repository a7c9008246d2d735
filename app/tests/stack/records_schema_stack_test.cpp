/*
 * Checks that the application's record types fit the database they are read from and written to. A
 * list of cases ties each record to its table and its select texts, and a first test compares that
 * list with the column lists declared in the headers. A second test runs once per case: it sends
 * each select to the gateway, works out from the schema which keys come back, and has the record
 * read sample rows of that shape. Then it writes a record back and compares each key and value
 * with the table's columns.
 */
#include "core/data/record.h"
#include "features/attachments/models/attachment_model.h"
#include "features/company/models/company_model.h"
#include "features/company/models/document_sequence.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/models/customer_order_model.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/models/customer_model.h"
#include "features/master_data/products/models/brand_model.h"
#include "features/master_data/products/models/model_model.h"
#include "features/master_data/providers/data/provider_repository.h"
#include "features/master_data/providers/models/provider_location_model.h"
#include "features/master_data/providers/models/provider_model.h"
#include "features/master_data/providers/models/store_choice.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/staff/models/staff_member_model.h"
#include "features/master_data/store/data/store_repository.h"
#include "features/master_data/store/models/store_model.h"
#include "features/notes/models/note_model.h"
#include "features/operations/data/operations_repository.h"
#include "features/operations/models/operation_detail_model.h"
#include "features/operations/models/operation_model.h"
#include "features/settings/models/reminder_default_model.h"
#include "features/targets/data/targets_repository.h"
#include "features/targets/models/target_model.h"
#include "features/tasks/data/tasks_repository.h"
#include "features/tasks/models/task_model.h"
#include "features/tasks/models/task_reminder_config.h"
#include "features/tickets/data/ticket_repository.h"
#include "features/tickets/data/tickets_shipping_repository.h"
#include "features/tickets/models/shipping_document_model.h"
#include "features/tickets/models/ticket_model.h"
#include "features/tracking/data/tracking_repository.h"
#include "features/tracking/models/tracking_model.h"

#include "select_shape.h"
#include "stack_testing.h"

#include <supabase/client.h>
#include <supabase/query_builder.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// A record that lists its columns, the table it is read from and written to, and every select its
// repositories read it with (an embed's own select for a record read inside another's row).
struct RecordCase
{
    // Must be spelled like the type in its header, because the completeness test compares the two
    // texts. It also becomes part of the test's name.
    QString record;
    QString table;
    QStringList selects;
    // The keys the record can't be read without, found by trying and not listed by hand.
    std::function<QStringList()> requiredKeys;
    // Throws when the row can't be read as this record; what was read is dropped.
    std::function<void(const QJsonObject &)> read;
    // Reads the row into the record and returns what the record would write, which may be fewer
    // keys than the row had.
    std::function<QJsonObject(const QJsonObject &)> rewrite;
};

// GoogleTest finds this function by the argument's type and prints the record's name in its
// messages instead of the bytes of the struct.
void PrintTo(const RecordCase &c, std::ostream *out)
{
    *out << c.record.toStdString();
}

// Hides the record type behind plain functions, so that cases of different types fit in one
// vector. The functions capture nothing and can be called long after this returns.
template<TableRecord Record>
RecordCase recordCase(QString name, QString table, QStringList selects)
{
    const auto requiredKeys = [] {
        QStringList keys;
        // Each column is read alone and into a new record, so one that throws doesn't keep the
        // rest from being tried.
        for (const Column<Record> &column : Record::columns()) {
            Record record{};
            try {
                // An empty object has no keys at all. A column that throws on it is required; one
                // that accepts the gap is optional and stays out of the list.
                column.read(record, QJsonObject());
            } catch (const std::exception &) {
                keys.append(column.key);
            }
        }
        return keys;
    };
    return {std::move(name),
            std::move(table),
            std::move(selects),
            requiredKeys,
            [](const QJsonObject &row) { (void)readRecord<Record>(row); },
            [](const QJsonObject &row) { return writeRecord(readRecord<Record>(row)); }};
}

// The type's name as the sources spell it, so that a record missing here is found by its declaration.
#define KORVAN_RECORD(Type, ...) recordCase<Type>(QStringLiteral(#Type), __VA_ARGS__)

// Built when the tests are listed, after every repository's select text exists.
std::vector<RecordCase> recordCases()
{
    // The selects of a case may come in any order for reading, but the first one also shapes the
    // row used for the write check.
    const QString all = u"*"_s;
    return {
        KORVAN_RECORD(CompanyModel, u"companies"_s, {all}),
        KORVAN_RECORD(DocumentSequence, u"document_sequences"_s, {all}),
        KORVAN_RECORD(StoreModel, u"stores"_s, {all, StoreRepository::kCompanyStoreSelect}),
        KORVAN_RECORD(StoreChoice, u"stores"_s, {ProviderRepository::kStoreChoiceSelect}),
        KORVAN_RECORD(StaffMemberModel, u"staff_members"_s, {all, StaffRepository::kRegisterSelect}),
        KORVAN_RECORD(ProviderModel, u"providers"_s,
                      {ProviderRepository::kProviderSelect, ProviderRepository::kStoreProviderSelect,
                       TicketsShippingRepository::kRepairCentreSelect}),
        KORVAN_RECORD(ProviderLocationModel, u"provider_locations"_s, {all}),
        KORVAN_RECORD(ProviderStoreLink, u"providers_in_stores"_s, {ProviderRepository::kStoreLinkSelect}),
        KORVAN_RECORD(BrandModel, u"brands"_s, {all}),
        KORVAN_RECORD(ModelModel, u"models"_s, {all}),
        KORVAN_RECORD(ReminderDefaultModel, u"staff_task_reminder_defaults"_s, {all}),
        KORVAN_RECORD(AttachmentModel, u"attachments"_s, {all}),
        KORVAN_RECORD(TaskModel, u"tasks"_s, {TasksRepository::kTaskSelect}),
        KORVAN_RECORD(TaskReminderConfig, u"task_reminders"_s, {TasksRepository::kReminderSelect}),
        KORVAN_RECORD(NoteModel, u"notes"_s, {all}),
        KORVAN_RECORD(CustomerModel, u"customers"_s, {all, CustomerRepository::kWithFilesSelect}),
        KORVAN_RECORD(CustomerOrderModel, u"customer_orders"_s, {CustomerOrdersRepository::kOrderSelect}),
        KORVAN_RECORD(OperationModel, u"operations"_s,
                      {OperationsRepository::operationSelect(false), OperationsRepository::operationSelect(true),
                       OperationsRepository::kCreatedSelect}),
        KORVAN_RECORD(OperationDetailModel, u"operation_details"_s, {OperationsRepository::kLineSelect}),
        KORVAN_RECORD(ShippingDocumentModel, u"shipping_documents"_s, {TicketsShippingRepository::kDocumentSelect}),
        KORVAN_RECORD(TicketModel, u"tickets"_s, {TicketRepository::kListSelect, TicketRepository::kDetailSelect, all}),
        KORVAN_RECORD(TrackingModel, u"trackings"_s, {TrackingRepository::kEntrySelect}),
        KORVAN_RECORD(TargetModel, u"targets"_s, {TargetsRepository::kTargetSelect}),
        KORVAN_RECORD(IndividualTargetModel, u"individual_targets"_s, {TargetsRepository::kShareSelect}),
    };
}

// Every record type the application's sources give a column list, read from the headers themselves.
QStringList declaredRecords()
{
    // Matches the line with which a record declares its columns and captures the type: "static
    // const Columns<TaskModel> &columns()" gives TaskModel. The name must be a plain word, so a
    // type written with a namespace would not match.
    static const QRegularExpression declaration(uR"(static\s+const\s+Columns<(\w+)>\s*&\s*columns\(\))"_s);
    // Line comments are cut before the search, so a declaration that is commented out doesn't
    // count as a record.
    static const QRegularExpression comment(uR"(//[^\n]*)"_s);
    QStringList names;
    const QDir app(testing::sourceDirectory() + u"/app"_s);
    // Headers in these two folders and their subfolders are searched; a record declared elsewhere
    // would not be noticed.
    for (const QString &folder : {u"core"_s, u"features"_s}) {
        QDirIterator files(app.filePath(folder), {u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString code = QString::fromUtf8(file.readAll()).remove(comment);
            for (auto match = declaration.globalMatch(code); match.hasNext();)
                names.append(match.next().captured(1));
        }
    }
    // Order and repeated names don't matter, as the caller only asks whether a name is contained.
    return names;
}

// One line of JSON, used in failure messages and as the parameter of the database query.
QString compact(const QJsonObject &row)
{
    return QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact));
}

// Compares in both directions. A new record without a case fails the first loop, and a case whose
// record has lost its column list fails the second.
TEST(RecordsAgainstTheSchema, EveryRecordWithAColumnListIsChecked)
{
    QSet<QString> checked;
    for (const RecordCase &c : recordCases())
        checked.insert(c.record);
    const QStringList declared = declaredRecords();
    // With an empty list the first loop would pass without checking anything, so the test stops
    // here and shows the folder it searched.
    ASSERT_FALSE(declared.isEmpty()) << "no record found under " << testing::sourceDirectory().toStdString();
    for (const QString &record : declared)
        EXPECT_TRUE(checked.contains(record)) << record.toStdString() << " lists its columns but has no case here";
    for (const QString &record : std::as_const(checked))
        EXPECT_TRUE(declared.contains(record)) << record.toStdString() << " has a case but no column list";
}

// GoogleTest builds a new fixture for each case, so each record gets its own database session,
// schema and tenant.
class RecordAgainstSchema : public testing::StackTest, public ::testing::WithParamInterface<RecordCase>
{
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        m_database = std::make_unique<testing::SuperuserSession>(m_stack);
        // A fatal failure here ends SetUp() before the schema is read through a closed session,
        // and GoogleTest then skips the test body.
        ASSERT_TRUE(m_database->isOpen());
        m_schema = testing::readPublicSchema(*m_database);
        // The selects run as an ordinary user of a new company, while the schema is read through
        // the superuser's session.
        const testing::TestTenant tenant = testing::StackAdmin(m_stack).createTenant(u"records"_s);
        m_client = testing::signedInClient(m_stack, tenant.user.email, tenant.user.password);
    }

    std::unique_ptr<testing::SuperuserSession> m_database;
    testing::PublicSchema m_schema;
    std::shared_ptr<supabase::Client> m_client;
};

TEST_P(RecordAgainstSchema, ReadsWhatEachSelectReturnsAndWritesColumnsThatTakeItsValues)
{
    const RecordCase &c = GetParam();
    // The steps below look up columns of this table, so a wrong table name ends the test here with
    // a clear message.
    ASSERT_TRUE(m_schema.tables.contains(c.table)) << c.table.toStdString() << " is no table of public";
    // The required keys depend on the record alone, so one list serves every select.
    const QStringList required = c.requiredKeys();

    for (const QString &select : c.selects) {
        SCOPED_TRACE(("select " + select).toStdString());
        // What counts is that the gateway accepts the select text, so the rows are ignored and an
        // empty table is fine. The shape of the answer is worked out from the schema instead.
        EXPECT_NO_THROW((void)testing::runTask(m_client->from(c.table).select(select).limit(1).execute()))
            << "the gateway refuses the select";
        QList<testing::SelectItem> items;
        ASSERT_NO_THROW(items = testing::parseSelect(select));
        // If a select leaves out a key the record needs, reading would fail as soon as a real row
        // arrives. Naming the key here tells more than the failed read below.
        const QStringList returned = testing::returnedKeys(m_schema, c.table, items);
        for (const QString &key : required)
            EXPECT_TRUE(returned.contains(key))
                << c.record.toStdString() << " cannot be read without " << key.toStdString();
        // The record must read both samples, the one built with everything filled and the one with
        // the least possible, so a column that can't cope with a missing value shows up without
        // stored data.
        for (const auto filled : {testing::Filled::everything, testing::Filled::leastPossible}) {
            QJsonObject row;
            ASSERT_NO_THROW(row = testing::sampleRow(m_schema, c.table, items, filled));
            EXPECT_NO_THROW(c.read(row)) << c.record.toStdString() << " cannot read " << compact(row).toStdString();
        }
    }

    QJsonObject written;
    // A full sample is read and written back, so that optional columns have a value to write too.
    ASSERT_NO_THROW(written = c.rewrite(testing::sampleRow(m_schema, c.table, testing::parseSelect(c.selects.front()),
                                                           testing::Filled::everything)));
    for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
        // Null when the table has no column of that name. That is reported without ending the
        // test, and the loop moves on, so one run lists every wrong key.
        const testing::SchemaColumn *column = m_schema.column(c.table, it.key());
        if (!column) {
            ADD_FAILURE() << c.record.toStdString() << " writes " << it.key().toStdString() << ", which "
                          << c.table.toStdString() << " lacks";
            continue;
        }
        EXPECT_TRUE(testing::fitsColumn(it.value(), *column))
            << c.record.toStdString() << " writes " << compact({{it.key(), it.value()}}).toStdString() << " into "
            << c.table.toStdString() << "." << column->name.toStdString() << " (" << column->type.toStdString() << ")";
    }
    // The gateway turns a written body into the table's row type the same way.
    const QByteArray populate = "select 1 from json_populate_record(null::public." + c.table.toUtf8() + ", $1::json)";
    // PostgreSQL converts each value to its column's type here and raises an error if one doesn't
    // fit, such as a word for an integer. It ignores keys that match no column, which is why the
    // loop above checks the names. The statement only selects, so no row is stored.
    EXPECT_NO_THROW(m_database->query(populate, {compact(written)})) << compact(written).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Records, RecordAgainstSchema, ::testing::ValuesIn(recordCases()),
                         [](const ::testing::TestParamInfo<RecordCase> &testCase) {
                             // Named by record and not by table, because test names must be unique
                             // and StoreModel and StoreChoice share the stores table.
                             return testCase.param.record.toStdString();
                         });

} // namespace
} // namespace korvan
