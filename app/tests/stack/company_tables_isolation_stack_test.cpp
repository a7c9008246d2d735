#include "two_shops_on_stack.h"

#include <supabase/client.h>
#include <supabase/query_builder.h>

#include <gtest/gtest.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <vector>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// A column that names a row of another table of the company.
struct Reference
{
    QString column;
    QString target;
    bool list = false;          // an array of ids
    bool keptByBackend = false; // never part of a member's row: the backend fills it
};

// A table of company rows: the values of a row of it beside company_id and its references, the references,
// and a value a member may write over a row of their own.
struct CompanyTable
{
    QString table;
    QJsonObject fields;
    QList<Reference> references;
    QJsonObject change;
    bool membersInsert = true; // false: only the backend adds its rows
    bool ofCompany = true;     // false: a table a company's rows name that has no company column itself
};

void PrintTo(const CompanyTable &t, std::ostream *out)
{
    *out << t.table.toStdString();
}

// A new id wherever a row needs a value of its own.
const QString kFresh = u"(fresh)"_s;

// Every table with a company column, in the order a shop's rows can be made: a row names only tables above it.
std::vector<CompanyTable> companyTables()
{
    const Reference staff{u"staff_id"_s, u"staff_members"_s};
    const Reference store{u"store_id"_s, u"stores"_s};
    const Reference customer{u"customer_id"_s, u"customers"_s};
    return {
        {u"providers"_s, {{u"name"_s, u"p"_s}}, {}, {{u"name"_s, u"presa"_s}}},
        {u"provider_locations"_s,
         {{u"name"_s, u"sede"_s}, {u"address"_s, u"via"_s}},
         {{u"provider_id"_s, u"providers"_s}},
         {{u"name"_s, u"presa"_s}}},
        {u"stores"_s,
         {{u"name"_s, u"negozio"_s}, {u"address"_s, u"via"_s}},
         {{u"default_provider_id"_s, u"providers"_s}},
         {{u"name"_s, u"preso"_s}}},
        {u"staff_members"_s,
         {{u"name"_s, u"collega"_s}},
         {{u"assigned_store_ids"_s, u"stores"_s, true, true}},
         {{u"name"_s, u"preso"_s}}},
        {u"brands"_s, {{u"name"_s, kFresh}}, {}, {{u"is_active"_s, false}}},
        {u"customers"_s, {{u"name"_s, u"cliente"_s}}, {}, {{u"note"_s, u"presa"_s}}},
        {u"document_sequences"_s, {{u"doc_type"_s, kFresh}}, {}, {{u"prefix"_s, u"PRESA"_s}}},
        {u"staff_task_reminder_defaults"_s,
         {{u"minutes_before"_s, 15}, {u"channel"_s, u"push"_s}},
         {staff},
         {{u"minutes_before"_s, 30}}},
        {u"shipping_documents"_s,
         {{u"doc_number"_s, kFresh}, {u"doc_date"_s, u"2026-01-02T10:00:00"_s}},
         {{u"provider_id"_s, u"providers"_s},
          {u"destination_location_id"_s, u"provider_locations"_s},
          {u"ticket_ids"_s, u"tickets"_s, true}},
         {{u"notes"_s, u"presa"_s}}},
        {u"tickets"_s,
         {},
         {store,
          customer,
          {u"target_model_id"_s, u"models"_s},
          {u"source_model_id"_s, u"models"_s},
          {u"created_by_id"_s, u"staff_members"_s},
          {u"assigned_to_id"_s, u"staff_members"_s},
          {u"shipping_document_id"_s, u"shipping_documents"_s}},
         {{u"request"_s, u"presa"_s}}},
        {u"trackings"_s,
         {{u"event_type"_s, u"note"_s}, {u"message"_s, u"voce"_s}},
         {staff, {u"parent_id"_s, u"tickets"_s}},
         {{u"message"_s, u"presa"_s}}},
        {u"customer_orders"_s,
         {},
         {store, {u"created_by_id"_s, u"staff_members"_s}, customer},
         {{u"notes"_s, u"presa"_s}}},
        {u"operations"_s, {}, {store, staff, customer}, {{u"note"_s, u"presa"_s}}},
        {u"operation_details"_s,
         {},
         {{u"operation_id"_s, u"operations"_s}, {u"provider_id"_s, u"providers"_s}, {u"model_id"_s, u"models"_s}},
         {{u"description"_s, u"presa"_s}}},
        {u"notes"_s,
         {},
         {{u"created_by"_s, u"staff_members"_s}, {u"collaborator_ids"_s, u"staff_members"_s, true, true}},
         {{u"title"_s, u"presa"_s}}},
        {u"note_collaborators"_s, {}, {{u"note_id"_s, u"notes"_s}, staff}, {}},
        {u"note_board_changes"_s, {}, {}, {}, false},
        {u"tasks"_s,
         {{u"title"_s, u"compito"_s}},
         {store,
          {u"created_by_id"_s, u"staff_members"_s},
          {u"updated_by_id"_s, u"staff_members"_s},
          {u"assigned_to_ids"_s, u"staff_members"_s, true}},
         {{u"title"_s, u"preso"_s}}},
        {u"task_assignments"_s, {}, {{u"task_id"_s, u"tasks"_s}, staff, {u"assigned_by_id"_s, u"staff_members"_s}}, {}},
        {u"task_reminders"_s,
         {{u"minutes_before"_s, 10}, {u"channel"_s, u"push"_s}, {u"trigger_at"_s, u"2026-01-02T09:50:00Z"_s}},
         {{u"task_id"_s, u"tasks"_s}, staff},
         {{u"minutes_before"_s, 20}}},
        {u"targets"_s,
         {{u"start_day"_s, u"2026-01-01T00:00:00"_s}, {u"end_day"_s, u"2026-01-31T23:59:59"_s}},
         {store},
         {{u"description"_s, u"preso"_s}}},
        {u"individual_targets"_s, {}, {{u"target_id"_s, u"targets"_s}, staff}, {{u"description"_s, u"preso"_s}}},
        {u"attachments"_s,
         {{u"name"_s, u"file"_s}},
         {customer,
          {u"operation_id"_s, u"operations"_s},
          {u"ticket_id"_s, u"tickets"_s},
          {u"shipping_document_id"_s, u"shipping_documents"_s},
          {u"note_id"_s, u"notes"_s},
          {u"customer_order_id"_s, u"customer_orders"_s}},
         {{u"name"_s, u"preso"_s}}},
        {u"test_company_items"_s, {{u"label"_s, u"voce"_s}}, {}, {{u"label"_s, u"presa"_s}}},
    };
}

// The tables a shop's rows are made in: the company tables, and the models their rows name next to their brands.
std::vector<CompanyTable> shopTables()
{
    std::vector<CompanyTable> tables = companyTables();
    const auto brands =
        std::find_if(tables.begin(), tables.end(), [](const CompanyTable &t) { return t.table == u"brands"_s; });
    tables.insert(brands + 1, CompanyTable{.table = u"models"_s,
                                           .fields = {{u"name"_s, u"modello"_s}},
                                           .references = {{u"brand_id"_s, u"brands"_s}},
                                           .ofCompany = false});
    return tables;
}

QString json(const QJsonObject &row)
{
    return QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact));
}

QString quoted(const QString &identifier)
{
    return u'"' + identifier + u'"';
}

// One shop's row in each table it has one in, by table.
using ShopRows = QHash<QString, QString>;

class CompanyTableIsolation : public testing::TwoShopsOnStack, public ::testing::WithParamInterface<CompanyTable>
{
protected:
    void SetUp() override
    {
        TwoShopsOnStack::SetUp();
        if (noStack())
            return;
        m_database = std::make_unique<testing::SuperuserSession>(m_stack);
        ASSERT_TRUE(m_database->isOpen());
        m_schema = testing::readPublicSchema(*m_database);
        m_myRows = makeRows(m_mine, {});
        // Theirs only where a reference can point: their rows of the table under test are the ones it writes.
        QSet<QString> named;
        for (const CompanyTable &t : shopTables())
            for (const Reference &reference : t.references)
                named.insert(reference.target);
        m_theirRows = makeRows(m_theirs, named);
    }

    // A row of the shop's in the table, naming the shop's own rows; keptByBackend columns left to the backend.
    QJsonObject rowOf(const CompanyTable &t, const testing::TestTenant &shop, const ShopRows &rows) const
    {
        QJsonObject row;
        for (auto it = t.fields.constBegin(); it != t.fields.constEnd(); ++it)
            row.insert(it.key(), it.value() == kFresh ? QJsonValue(freshId()) : it.value());
        if (t.ofCompany)
            row.insert(u"company_id"_s, shop.companyId);
        if (m_schema.column(t.table, u"id"_s))
            row.insert(u"id"_s, freshId());
        for (const Reference &reference : t.references) {
            if (reference.keptByBackend || !rows.contains(reference.target))
                continue;
            const QString id = rows.value(reference.target);
            row.insert(reference.column, reference.list ? QJsonValue(QJsonArray{id}) : QJsonValue(id));
        }
        return row;
    }

    // One row in every table (in the named ones only, when some are named) made behind the gateway's back, in
    // table order.
    ShopRows makeRows(const testing::TestTenant &shop, const QSet<QString> &only)
    {
        ShopRows rows{{u"stores"_s, shop.storeId}, {u"staff_members"_s, shop.staffId}};
        for (const CompanyTable &t : shopTables()) {
            if (rows.contains(t.table) || !t.membersInsert || (!only.isEmpty() && !only.contains(t.table)))
                continue;
            const QJsonObject row = rowOf(t, shop, rows);
            QStringList columns;
            for (const QString &key : row.keys())
                columns.append(quoted(key));
            const QString list = columns.join(u", "_s);
            const QString insert =
                u"insert into public.%1 (%2) select %2 from json_populate_record(null::public.%1, $1::json)"_s;
            m_database->query(insert.arg(quoted(t.table), list).toUtf8(), {json(row)});
            rows.insert(t.table, row.value(u"id"_s).toString());
        }
        return rows;
    }

    // The shop's rows of the table as stored, in one text to compare.
    QString storedRows(const QString &table, const QString &companyId)
    {
        const QString rows = u"select coalesce(jsonb_agg(to_jsonb(t) order by to_jsonb(t)::text), '[]')::text "
                             u"from public.%1 t where t.company_id = $1::uuid"_s.arg(quoted(table));
        return m_database->query(rows.toUtf8(), {companyId}).value(0).value(0);
    }

    // How many rows of the table name the row through the reference.
    int rowsNaming(const QString &table, const Reference &reference, const QString &id)
    {
        const QString column = quoted(reference.column);
        const QString condition = reference.list ? u"$1::uuid = any(%1)"_s.arg(column) : u"%1 = $1::uuid"_s.arg(column);
        const QString count = u"select count(*) from public.%1 where %2"_s.arg(quoted(table), condition);
        return m_database->query(count.toUtf8(), {id}).value(0).value(0).toInt();
    }

    static QString freshId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    void attempt(const QString &table, const std::function<supabase::QueryBuilder(supabase::QueryBuilder)> &write)
    {
        (void)failureOf([&] { (void)testing::runTask(write(m_theirClient->from(table)).execute()); });
    }

    std::unique_ptr<testing::SuperuserSession> m_database;
    testing::PublicSchema m_schema;
    ShopRows m_myRows;
    ShopRows m_theirRows;
};

TEST_P(CompanyTableIsolation, AnotherShopNeitherReadsChangesNorPointsAtMyRows)
{
    const CompanyTable &t = GetParam();
    const QString mine = storedRows(t.table, m_mine.companyId);
    ASSERT_NE(mine, u"[]"_s) << "my shop has no row here to keep";

    const auto seen = testing::runTask(m_theirClient->from(t.table).select(u"company_id"_s).execute());
    for (const QJsonValue row : seen.data.toArray())
        EXPECT_NE(row.toObject().value(u"company_id"_s).toString(), m_mine.companyId) << "they read my row";
    const QJsonObject change = t.change.isEmpty() ? QJsonObject{{u"company_id"_s, m_theirs.companyId}} : t.change;
    attempt(t.table, [&](supabase::QueryBuilder q) { return q.update(change).eq(u"company_id"_s, m_mine.companyId); });
    attempt(t.table, [&](supabase::QueryBuilder q) { return q.remove().eq(u"company_id"_s, m_mine.companyId); });

    for (const Reference &reference : t.references) {
        SCOPED_TRACE(("their row naming mine through " + t.table + "." + reference.column).toStdString());
        const QString myRow = m_myRows.value(reference.target);
        ASSERT_FALSE(myRow.isEmpty());
        const QJsonValue pointer = reference.list ? QJsonValue(QJsonArray{myRow}) : QJsonValue(myRow);
        const int naming = rowsNaming(t.table, reference, myRow);

        // Their own row, naming only their rows, is taken: what follows is refused for my row alone.
        const QJsonObject own = rowOf(t, m_theirs, m_theirRows);
        const QString refused =
            failureOf([&] { (void)testing::runTask(m_theirClient->from(t.table).insert(own).execute()); });
        EXPECT_EQ(refused, QString()) << json(own).toStdString();
        const QString id = own.value(u"id"_s).toString();
        attempt(t.table, [&](supabase::QueryBuilder q) {
            return q.update(QJsonObject{{reference.column, pointer}}).eq(u"id"_s, id);
        });
        EXPECT_EQ(rowsNaming(t.table, reference, myRow), naming) << "their row was changed to name mine";
        // Gone before the new row comes, so that no unique key of theirs refuses it in the rule's stead.
        m_database->query(u"delete from public.%1 where id = $1::uuid"_s.arg(quoted(t.table)).toUtf8(), {id});
        QJsonObject intruder = rowOf(t, m_theirs, m_theirRows);
        intruder.insert(reference.column, pointer);
        attempt(t.table, [&](supabase::QueryBuilder q) { return q.insert(intruder); });

        EXPECT_EQ(rowsNaming(t.table, reference, myRow), naming) << "their new row names mine";
    }

    EXPECT_EQ(storedRows(t.table, m_mine.companyId), mine) << "they changed or removed my rows";
}

TEST_P(CompanyTableIsolation, SignedOutCallersAreRefused)
{
    const CompanyTable &t = GetParam();
    const QString mine = storedRows(t.table, m_mine.companyId);
    const auto anonymous =
        std::make_shared<supabase::Client>(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
    EXPECT_FALSE(failureOf([&] {
                     (void)testing::runTask(anonymous->from(t.table).select(u"company_id"_s).execute());
                 }).isEmpty())
        << "a signed-out read was answered";
    const QJsonObject row = rowOf(t, m_mine, m_myRows);
    EXPECT_FALSE(failureOf([&] { (void)testing::runTask(anonymous->from(t.table).insert(row).execute()); }).isEmpty())
        << "a signed-out write was taken";
    EXPECT_EQ(storedRows(t.table, m_mine.companyId), mine);
}

INSTANTIATE_TEST_SUITE_P(Tables, CompanyTableIsolation, ::testing::ValuesIn(companyTables()),
                         [](const ::testing::TestParamInfo<CompanyTable> &testCase) {
                             return testCase.param.table.toStdString();
                         });

// The cases above against the schema: every table of public with a company column is one, and every column
// of such a table that holds ids of rows (a key or not) is one of its references, unless it is the row's own
// id, its company, or a key to rows outside the companies' tables.
TEST(CompanyTables, EveryCompanyTableAndEveryColumnNamingRowsIsACase)
{
    KORVAN_USE_STACK(stack);
    testing::SuperuserSession database(stack);
    ASSERT_TRUE(database.isOpen());
    const testing::PublicSchema schema = testing::readPublicSchema(database);
    const QStringList companyTablesInSchema = schema.tablesWithColumn(u"company_id"_s);

    QHash<QString, CompanyTable> cases;
    for (const CompanyTable &t : companyTables())
        cases.insert(t.table, t);
    for (const QString &table : companyTablesInSchema)
        EXPECT_TRUE(cases.contains(table)) << table.toStdString() << " has a company column but no case";
    for (const QString &table : cases.keys())
        EXPECT_TRUE(companyTablesInSchema.contains(table)) << table.toStdString() << " is no company table";

    QHash<QString, QString> keyTargets; // "table.column" -> the table its key names
    for (const testing::ForeignKey &key : schema.foreignKeys)
        keyTargets.insert(key.table + u'.' + key.column, key.target);
    const QStringList outside{u"companies"_s, u"auth.users"_s};
    for (const QString &table : companyTablesInSchema) {
        const CompanyTable t = cases.value(table);
        for (const testing::SchemaColumn &column : schema.tables.value(table)) {
            const QString name = table + u'.' + column.name;
            const bool holdsIds = column.type == u"uuid"_s || column.element == u"uuid"_s;
            if (!holdsIds || column.name == u"id"_s || column.name == u"company_id"_s ||
                outside.contains(keyTargets.value(name)))
                continue;
            const auto reference = std::find_if(t.references.cbegin(), t.references.cend(),
                                                [&](const Reference &r) { return r.column == column.name; });
            if (reference == t.references.cend()) {
                ADD_FAILURE() << name.toStdString() << " names rows but is no reference of its case";
                continue;
            }
            if (keyTargets.contains(name)) {
                EXPECT_EQ(reference->target, keyTargets.value(name)) << name.toStdString();
            }
            EXPECT_EQ(reference->list, column.type == u"ARRAY"_s) << name.toStdString();
        }
    }
}

} // namespace
} // namespace korvan
