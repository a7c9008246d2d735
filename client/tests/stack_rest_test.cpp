/*
 * Runs the query builder against a running PostgREST backend and checks the rows, counts and
 * exceptions that come back. The fixture signs up a user and stores five rows marked with m_runId;
 * mine() starts a read limited to that mark, and names() reduces a result to the row names that
 * many expectations compare. Tests chain filters, order or paging onto such a builder, call
 * execute() and hand the task to runTask() for its result. Some tests add or change rows first, so
 * their expected counts build on the five from SetUp().
 */
#include "client_stack_test.h"

#include "supabase/postgrest_encoding.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

using namespace supabase;
using namespace supabase::test_support;

namespace {

// The ranks 1, 2, 3, 5 and one null tell filters and orders apart. Changing a row here shifts
// expected values in several tests, and a sixth row would change the totals 5, 7, 12 and 4 they
// check.
class RestStackTest : public ClientStackTest
{
protected:
    void SetUp() override
    {
        ClientStackTest::SetUp();
        // m_client is still null on this return and items() dereferences it, so a test body must
        // not run after it.
        if (noStack())
            return;
        m_client = newClient();
        signUpNewUser(*m_client);
        // Five rows covering nulls, blanks, reserved characters and a '+' offset timestamp. Keys missing
        // from one object of an array insert become NULL, so every row names its tags.
        const QJsonArray rows{
            QJsonObject{{"run_id", m_runId},
                        {"name", "alpha"},
                        {"rank", 1},
                        {"tags", QJsonArray{"a", "b"}},
                        {"happened_at", "2024-05-01T10:00:00+02:00"}},
            QJsonObject{
                {"run_id", m_runId}, {"name", "beta, gamma"}, {"rank", 2}, {"tags", QJsonArray{"b"}}, {"note", "x+y"}},
            QJsonObject{
                {"run_id", m_runId}, {"name", "say \"hi\""}, {"rank", 3}, {"tags", QJsonArray{}}, {"note", "a.b:c(d)"}},
            QJsonObject{{"run_id", m_runId},
                        {"name", "Delta"},
                        {"tags", QJsonArray{}},
                        {"happened_at", "2024-05-01T09:00:00+00:00"}},
            QJsonObject{
                {"run_id", m_runId}, {"name", "epsilon"}, {"rank", 5}, {"tags", QJsonArray{}}, {"note", "100%"}},
        };
        // The rows are sent without ids; asking for id and name makes the insert hand back what
        // the database assigned. On another count ASSERT leaves SetUp(), and GoogleTest then does
        // not run the test body.
        const QueryResult inserted = runTask(items().insert(rows).select(QStringLiteral("id, name")).execute());
        ASSERT_EQ(inserted.rows().size(), 5);
        // Ids are kept by name, so later tests need not rely on the order in which the insert
        // returned its rows.
        for (const QJsonValue &row : inserted.rows())
            m_ids.insert(row[QStringLiteral("name")].toString(), row[QStringLiteral("id")].toInt());
    }

    [[nodiscard]] QueryBuilder items() const { return m_client->from(QStringLiteral("client_test_items")); }
    // The run_id filter keeps rows stored under another run id out of the results and counts.
    [[nodiscard]] QueryBuilder mine() const { return items().select().eq(QStringLiteral("run_id"), m_runId); }

    // Keeps the order of the rows, which the order and paging tests compare. A row without a name
    // would give an empty string rather than be dropped.
    static QStringList names(const QueryResult &result)
    {
        QStringList list;
        for (const QJsonValue &row : result.rows())
            list.append(row[QStringLiteral("name")].toString());
        return list;
    }

    std::unique_ptr<Client> m_client;
    QHash<QString, int> m_ids;
};

// One table entry: filter narrows the query it is given, and expected is a set because these reads
// ask for no order.
struct FilterCase
{
    const char *name;
    std::function<QueryBuilder(QueryBuilder)> filter;
    QSet<QString> expected;
};

TEST_F(RestStackTest, EveryFilterSelectsTheRightRows)
{
    // The same instant as alpha's 10:00+02:00. With the strict gt below, alpha is therefore left
    // out and Delta, at 09:00 UTC, is found.
    const QDateTime eightUtc(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc());
    // Delta has no rank, and in SQL a comparison with NULL is not true. That is why it is absent
    // even from neq 1, and appears for rank only under is_null.
    const FilterCase cases[] = {
        {"eq_reserved",
         [](QueryBuilder q) { return q.eq(QStringLiteral("name"), QStringLiteral("beta, gamma")); },
         {"beta, gamma"}},
        {"eq_quotes",
         [](QueryBuilder q) { return q.eq(QStringLiteral("name"), QStringLiteral("say \"hi\"")); },
         {"say \"hi\""}},
        {"eq_plus",
         [](QueryBuilder q) { return q.eq(QStringLiteral("note"), QStringLiteral("x+y")); },
         {"beta, gamma"}},
        {"eq_percent",
         [](QueryBuilder q) { return q.eq(QStringLiteral("note"), QStringLiteral("100%")); },
         {"epsilon"}},
        {"neq",
         [](QueryBuilder q) { return q.neq(QStringLiteral("rank"), 1); },
         {"beta, gamma", "say \"hi\"", "epsilon"}},
        {"gt", [](QueryBuilder q) { return q.gt(QStringLiteral("rank"), 2); }, {"say \"hi\"", "epsilon"}},
        {"gte",
         [](QueryBuilder q) { return q.gte(QStringLiteral("rank"), 2); },
         {"beta, gamma", "say \"hi\"", "epsilon"}},
        {"lt", [](QueryBuilder q) { return q.lt(QStringLiteral("rank"), 2); }, {"alpha"}},
        {"lte", [](QueryBuilder q) { return q.lte(QStringLiteral("rank"), 2); }, {"alpha", "beta, gamma"}},
        {"like", [](QueryBuilder q) { return q.like(QStringLiteral("name"), QStringLiteral("*lta")); }, {"Delta"}},
        {"ilike", [](QueryBuilder q) { return q.ilike(QStringLiteral("name"), QStringLiteral("d*")); }, {"Delta"}},
        {"is_null", [](QueryBuilder q) { return q.is(QStringLiteral("rank"), QVariant()); }, {"Delta"}},
        {"in_with_reserved",
         [](QueryBuilder q) {
             // The comma and the quotes belong to the values, so they must be quoted in the list;
             // otherwise "beta, gamma" would be read as two elements. "x" matches no row and adds
             // nothing.
             return q.inFilter(QStringLiteral("name"),
                               {QStringLiteral("beta, gamma"), QStringLiteral("say \"hi\""), QStringLiteral("x")});
         },
         {"beta, gamma", "say \"hi\""}},
        {"contains",
         [](QueryBuilder q) {
             // Contains needs both tags: alpha has a and b, while the "beta, gamma" row has b
             // alone and is left out.
             return q.contains(QStringLiteral("tags"), QStringList{"a", "b"});
         },
         {"alpha"}},
        {"overlaps",
         [](QueryBuilder q) {
             // One shared element is enough. b is found in two rows, and z, which no row has, does
             // no harm.
             return q.overlaps(QStringLiteral("tags"), QStringList{"b", "z"});
         },
         {"alpha", "beta, gamma"}},
        {"not_is_null",
         [](QueryBuilder q) { return q.notFilter(QStringLiteral("note"), QStringLiteral("is"), QVariant()); },
         {"beta, gamma", "say \"hi\"", "epsilon"}},
        {"not_in",
         [](QueryBuilder q) {
             // Of the ranks 1, 2, 3 and 5 only 5 is outside the list. Delta's null rank stays out
             // too, since NOT IN over NULL yields NULL.
             return q.notFilter(QStringLiteral("rank"), QStringLiteral("in"), QVariantList{1, 2, 3});
         },
         {"epsilon"}},
        {"or_with_quoted_values",
         [](QueryBuilder q) {
             // Each alternative finds one row: the name, the note of the say "hi" row, and
             // epsilon, whose rank 5 lies between 4 and 6. The u',' between conditions separates
             // them, so commas and parentheses inside a value have to be quoted by condition().
             return q.orFilter(
                 postgrest::condition(QStringLiteral("name"), QStringLiteral("eq"), QStringLiteral("beta, gamma")) +
                 u',' + postgrest::condition(QStringLiteral("note"), QStringLiteral("eq"), QStringLiteral("a.b:c(d)")) +
                 u',' + QStringLiteral("and(rank.gt.4,rank.lt.6)"));
         },
         {"beta, gamma", "say \"hi\"", "epsilon"}},
        {"timestamp_with_plus_offset",
         [](QueryBuilder q) {
             // alpha was stored as 10:00+02:00, which is this instant. The '+' must travel
             // percent-encoded, because a bare one in a query string can be read as a space.
             return q.eq(QStringLiteral("happened_at"), QStringLiteral("2024-05-01T08:00:00+00:00"));
         },
         {"alpha"}},
        {"timestamp_value",
         [eightUtc](QueryBuilder q) { return q.gt(QStringLiteral("happened_at"), eightUtc); },
         {"Delta"}},
    };
    for (const FilterCase &c : cases) {
        const QStringList found = names(runTask(c.filter(mine()).execute()));
        // Turned into a set since the read has no order. The case name is printed to tell which
        // entry failed.
        EXPECT_EQ(QSet<QString>(found.cbegin(), found.cend()), c.expected) << c.name;
    }
}

// Writes thirteen rows, then looks for each text in six ways, as an array element, a whole array
// or a list member, both as a plain filter and inside or().
TEST_F(RestStackTest, ArraysAndListsFindEveryTextAsItself)
{
    // Each text on a row of its own, as the row's one tag and its note: "a" and "b" beside "a,b" catch a text split at
    // its comma, "null" and "" beside "NULL" one taken for a missing value or for no element at all.
    const QStringList texts{"a",        "b",        "a,b",  "say \"hi\"", "C:\\new\\", "{x}",    "}{",
                            "f(x), g)", " edge\t ", "NULL", "null",       "",          "città ✓"};
    QJsonArray rows;
    for (qsizetype i = 0; i < texts.size(); ++i)
        rows.append(QJsonObject{{"run_id", m_runId},
                                {"name", QStringLiteral("text %1").arg(i)},
                                {"note", texts[i]},
                                {"tags", QJsonArray{texts[i]}}});
    runTask(items().insert(rows).execute());
    // The name pattern keeps the five fixture rows out; alpha's tags a and b would otherwise also
    // answer the searches for "a" and "b". Every read below branches off this one builder.
    const QueryBuilder theirs = items()
                                    .select(QStringLiteral("name"))
                                    .eq(QStringLiteral("run_id"), m_runId)
                                    .like(QStringLiteral("name"), "text *");
    const QString tags = QStringLiteral("tags"), note = QStringLiteral("note");
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // A list of one element even when the text is empty, which is not the same as an empty
        // list.
        const QStringList one{texts[i]};
        const std::pair<const char *, QueryBuilder> reads[] = {
            {"cs", theirs.contains(tags, one)},
            {"ov", theirs.overlaps(tags, one)},
            {"eq", theirs.eq(tags, one)},
            {"in", theirs.inFilter(note, {texts[i]})},
            {"cs in or()", theirs.orFilter(postgrest::condition(tags, QStringLiteral("cs"), one))},
            {"in in or()", theirs.orFilter(postgrest::condition(note, QStringLiteral("in"), QVariantList{texts[i]}))},
        };
        // Exactly one row may come back. For "a,b" at index 2 that is "text 2"; if overlaps split
        // it at the comma, "text 0" and "text 1" would be found instead.
        for (const auto &[how, read] : reads)
            EXPECT_EQ(names(runTask(read.execute())), QStringList{QStringLiteral("text %1").arg(i)})
                << how << " [" << texts[i].toStdString() << "]";
    }
}

TEST_F(RestStackTest, OrderDefaultsToDescendingWithNullsLast)
{
    // Ranks come as 5, 3, 2, 1, null. PostgreSQL by itself puts nulls first in a descending sort,
    // so this result needs the request to name nulls last.
    EXPECT_EQ(names(runTask(mine().order(QStringLiteral("rank")).execute())),
              (QStringList{"epsilon", "say \"hi\"", "beta, gamma", "alpha", "Delta"}));
    // Both options are reversed, which gives the exact mirror: null, 1, 2, 3, 5.
    EXPECT_EQ(names(runTask(mine().order(QStringLiteral("rank"), {.ascending = true, .nullsFirst = true}).execute())),
              (QStringList{"Delta", "alpha", "beta, gamma", "say \"hi\"", "epsilon"}));
}

TEST_F(RestStackTest, PagesAndCounts)
{
    // Both ends of range() count from zero and are included: of the ranks 1, 2, 3, 5, null it
    // skips the first and takes 2 and 3. The count still covers the 5 matching rows, not the 2 on
    // the page.
    const QueryResult page =
        runTask(mine().order(QStringLiteral("rank"), {.ascending = true}).range(1, 2).count().execute());
    EXPECT_EQ(names(page), (QStringList{"beta, gamma", "say \"hi\""}));
    EXPECT_EQ(page.count, 5);
    // With head() the total arrives without any rows, so data stays null.
    const QueryResult head = runTask(mine().count().head().execute());
    EXPECT_EQ(head.count, 5);
    EXPECT_TRUE(head.data.isNull());
    EXPECT_EQ(runTask(mine().limit(2).execute()).rows().size(), 2);
}

// Reads the same query once whole and once page by page, and expects the same names in the same
// order. A row lost or repeated at a page boundary makes the lists differ.
TEST_F(RestStackTest, EveryPageFollowsTheOrderWhateverItsNullsTiesAndValues)
{
    // Ties of a value, of a null and of a timestamp, so that pages end inside runs of equal values.
    runTask(items()
                .insert(QJsonArray{QJsonObject{{"run_id", m_runId},
                                               {"name", "zeta (2)"},
                                               {"rank", 2},
                                               {"note", "x+y"},
                                               {"happened_at", "2024-05-01T09:00:00+00:00"}},
                                   QJsonObject{{"run_id", m_runId},
                                               {"name", "eta"},
                                               {"rank", QJsonValue::Null},
                                               {"note", "a.b:c(d)"},
                                               {"happened_at", "2024-05-01T10:00:00+02:00"}}})
                .execute());
    // Selects the name alone on purpose: the paging must get at the ordering columns itself and
    // still not show them in its result.
    const QueryBuilder mineByName = items().select(QStringLiteral("name")).eq(QStringLiteral("run_id"), m_runId);
    for (const QString &column : QStringList{"rank", "name", "note", "happened_at"}) {
        for (const bool ascending : {true, false}) {
            for (const bool nullsFirst : {true, false}) {
                // The id settles ties, such as the two rows of rank 2 or the two without a rank.
                // Without it equal rows could change places between reads, and comparing with the
                // whole list would mean nothing.
                const QueryBuilder read = mineByName.order(column, {.ascending = ascending, .nullsFirst = nullsFirst})
                                              .order(QStringLiteral("id"), {.ascending = true});
                const QStringList whole = names(runTask(read.execute()));
                // Five fixture rows and the two added above; the later comparison is only worth
                // making if the reference is complete.
                ASSERT_EQ(whole.size(), 7);
                // Size 1 puts a boundary between all neighbours, tied ones included. Sizes 2 and 3
                // leave a last page of one row, as 7 is 2+2+2+1 and 3+3+1.
                for (const int pageSize : {1, 2, 3}) {
                    const QJsonArray paged = runTask(readEveryPage(read, pageSize));
                    EXPECT_EQ(names(QueryResult{.data = paged}), whole)
                        << column.toStdString() << (ascending ? " asc" : " desc")
                        << (nullsFirst ? " nulls first" : " nulls last") << ", pages of " << pageSize;
                    EXPECT_EQ(paged.first().toObject().keys(), QStringList{QStringLiteral("name")})
                        << "the order's columns the select left out are not handed back";
                }
            }
        }
    }
}

// A position kept as a double would make neighbouring amounts equal, so a next page could skip
// rows, repeat them or never get further.
TEST_F(RestStackTest, EveryPageOfAnOrderByNumbersOfManyDigitsReadsEachRowOnceAndEnds)
{
    // Amounts a double cannot tell apart, around 1, past the largest 64-bit number and below zero, beside the rows of
    // no amount: the pages end between them. Sent as text, which a JSON number written through a double would not
    // keep.
    const QStringList amounts{"1.000000000000000000001",     "1.000000000000000000002", "1.000000000000000000003",
                              "12345678901234567890123",     "12345678901234567890124", "-0.1000000000000000000000001",
                              "-0.1000000000000000000000002"};
    QJsonArray rows;
    // The amount is also part of the name, so comparing names tells apart rows whose amounts would
    // look the same as doubles.
    for (const QString &amount : amounts)
        rows.append(QJsonObject{{"run_id", m_runId}, {"name", QStringLiteral("n") + amount}, {"amount", amount}});
    runTask(items().insert(rows).execute());
    for (const bool ascending : {true, false}) {
        const QueryBuilder read = items()
                                      .select(QStringLiteral("name"))
                                      .eq(QStringLiteral("run_id"), m_runId)
                                      .order(QStringLiteral("amount"), {.ascending = ascending})
                                      .order(QStringLiteral("id"), {.ascending = true});
        const QStringList whole = names(runTask(read.execute()));
        // Seven amounts plus the five fixture rows, which have none and therefore form a run of
        // nulls.
        ASSERT_EQ(whole.size(), 12);
        for (const int pageSize : {1, 2, 3}) {
            EXPECT_EQ(names(QueryResult{.data = runTask(readEveryPage(read, pageSize))}), whole)
                << (ascending ? "ascending" : "descending") << ", pages of " << pageSize;
        }
    }
}

TEST_F(RestStackTest, SingleAndMaybeSingle)
{
    // If no row came, value_or() gives an empty object whose rank is undefined, so the check fails
    // instead of reading an empty optional.
    const QueryResult one = runTask(mine().eq(QStringLiteral("name"), QStringLiteral("alpha")).single().execute());
    EXPECT_EQ(one.row().value_or(QJsonObject())[QStringLiteral("rank")], 1);
    // No match is a normal answer for maybeSingle(): an empty optional and no exception, unlike
    // single() below.
    EXPECT_EQ(runTask(mine().eq(QStringLiteral("name"), QStringLiteral("none")).maybeSingle().execute()).row(),
              std::nullopt);
    try {
        (void)runTask(mine().eq(QStringLiteral("name"), QStringLiteral("none")).single().execute());
        // FAIL() records the failure and returns from the test; by default it does not throw, so
        // the catch below cannot hide it.
        FAIL() << "zero rows must not make an object";
    } catch (const PostgrestException &error) {
        // PostgREST answers with this code and 406 when a single object was asked for and the
        // number of rows is not one.
        EXPECT_EQ(error.code(), "PGRST116");
        EXPECT_EQ(error.httpStatus(), 406);
    }
    // maybeSingle() forgives zero rows but not several: mine() matches five here.
    EXPECT_THROW((void)runTask(mine().maybeSingle().execute()), PostgrestException);
}

TEST_F(RestStackTest, EmbedsAndEmbeddedFilters)
{
    // Both children belong to alpha, so the other four items test what an embed without children
    // looks like.
    const QJsonArray children{QJsonObject{{"item_id", m_ids.value("alpha")}, {"label", "one"}},
                              QJsonObject{{"item_id", m_ids.value("alpha")}, {"label", "two"}}};
    runTask(m_client->from(QStringLiteral("client_test_children")).insert(children).execute());

    // The dotted label filter and the order with referencedTable act inside the embedded list;
    // run_id and name act on the items themselves.
    const QueryResult embedded =
        runTask(items()
                    .select(QStringLiteral("name, client_test_children(label)"))
                    .eq(QStringLiteral("run_id"), m_runId)
                    .eq(QStringLiteral("client_test_children.label"), QStringLiteral("two"))
                    .order(QStringLiteral("label"), {.referencedTable = QStringLiteral("client_test_children")})
                    .order(QStringLiteral("name"), {.ascending = true})
                    .execute());
    ASSERT_EQ(embedded.rows().size(), 5) << "a filter on the embed only trims the embedded list";
    for (const QJsonValue &row : embedded.rows()) {
        const QJsonArray labels = row[QStringLiteral("client_test_children")].toArray();
        // alpha keeps "two" and loses "one" to the filter; the others get an empty array, not a
        // missing key.
        const QJsonArray expected = row[QStringLiteral("name")] == QLatin1String("alpha")
                                        ? QJsonArray{QJsonObject{{"label", "two"}}}
                                        : QJsonArray{};
        EXPECT_EQ(labels, expected) << row[QStringLiteral("name")].toString().toStdString();
    }
    // With !inner an item without children is dropped. alpha appears once despite its two
    // children, as they are nested in its row.
    const QueryResult inner = runTask(items()
                                          .select(QStringLiteral("name, client_test_children!inner(label)"))
                                          .eq(QStringLiteral("run_id"), m_runId)
                                          .execute());
    EXPECT_EQ(names(inner), QStringList{"alpha"});
}

TEST_F(RestStackTest, WritesReturnRowsWhenAsked)
{
    // select() after a write asks for the changed rows, limited to the named columns, and single()
    // turns the one row into an object.
    const QueryResult updated = runTask(items()
                                            .update(QJsonObject{{"note", "changed"}})
                                            .eq(QStringLiteral("run_id"), m_runId)
                                            .eq(QStringLiteral("name"), QStringLiteral("alpha"))
                                            .select(QStringLiteral("name, note"))
                                            .single()
                                            .execute());
    EXPECT_EQ(updated.row(), QJsonObject({{"name", "alpha"}, {"note", "changed"}}));

    // Has the run_id and name of the stored alpha row, the pair named by onConflict, so both
    // upserts below meet a conflict.
    const QJsonObject clash{{"run_id", m_runId}, {"name", "alpha"}, {"rank", 99}};
    // The conflicting row is skipped and not returned, so the empty result means that nothing was
    // written.
    const QueryResult ignored =
        runTask(items()
                    .upsert(clash, {.onConflict = QStringLiteral("run_id,name"), .ignoreDuplicates = true})
                    .select()
                    .execute());
    EXPECT_TRUE(ignored.rows().isEmpty());
    // Without ignoreDuplicates the stored row is updated: its rank becomes 99 and its id stays,
    // which shows that no new row was made.
    const QueryResult merged =
        runTask(items().upsert(clash, {.onConflict = QStringLiteral("run_id,name")}).select().single().execute());
    EXPECT_EQ(merged.row().value_or(QJsonObject())[QStringLiteral("rank")], 99);
    EXPECT_EQ(merged.row().value_or(QJsonObject())[QStringLiteral("id")], m_ids.value("alpha"));

    // Depends on the upsert above: alpha now has rank 99 and escapes the limit. Rank 2 is removed,
    // and Delta's null rank does not match.
    const QueryResult removed = runTask(items()
                                            .remove()
                                            .eq(QStringLiteral("run_id"), m_runId)
                                            .lt(QStringLiteral("rank"), 3)
                                            .select(QStringLiteral("name"))
                                            .execute());
    EXPECT_EQ(names(removed), QStringList{"beta, gamma"});
    // Five rows less the removed one; the upserts added none.
    EXPECT_EQ(runTask(mine().count().head().execute()).count, 4);
}

TEST_F(RestStackTest, BackendErrorsArriveTyped)
{
    try {
        (void)runTask(items().insert(QJsonObject{{"run_id", m_runId}, {"name", "alpha"}}).execute());
        FAIL() << "a duplicate must be refused";
    } catch (const PostgrestException &error) {
        // 23505 is PostgreSQL's code for a broken unique constraint, here on the run_id and name
        // already taken by alpha; PostgREST reports it as 409.
        EXPECT_EQ(error.code(), "23505");
        EXPECT_EQ(error.httpStatus(), 409);
        EXPECT_FALSE(QString::fromUtf8(error.what()).isEmpty());
    }
    // This client never signs in, so its request carries no user.
    auto anonymous = newClient();
    try {
        (void)runTask(anonymous->from(QStringLiteral("client_test_items"))
                          .insert(QJsonObject{{"run_id", m_runId}, {"name", "anon"}})
                          .execute());
        FAIL() << "anonymous writes must be refused";
    } catch (const PostgrestException &error) {
        // 42501 is PostgreSQL's code for insufficient privilege. PostgREST answers 401 for it when
        // the caller is anonymous, and 403 when signed in.
        EXPECT_EQ(error.code(), "42501");
        EXPECT_EQ(error.httpStatus(), 401);
    }
    EXPECT_THROW((void)runTask(m_client->from(QStringLiteral("client_test_missing")).select().execute()),
                 PostgrestException);
}

TEST_F(RestStackTest, ProceduresTakeNamedArguments)
{
    // Mixes characters that have a meaning in URLs, in filters and in JSON; the argument has to
    // come back unchanged.
    const QString tricky = QStringLiteral("a+b, (c) \"d\" 100%");
    const QueryResult echoed =
        runTask(m_client->rpc(QStringLiteral("client_test_echo"), {{"value", tricky}}).execute());
    // The function returns a plain value, so it is read from data itself and not from a row.
    EXPECT_EQ(echoed.data, QJsonValue(tricky));
    try {
        (void)runTask(m_client->rpc(QStringLiteral("client_test_no_such_function")).execute());
        FAIL();
    } catch (const PostgrestException &error) {
        EXPECT_EQ(error.httpStatus(), 404);
    }
}

} // namespace
