// Writes through /rest/v1: insert, update, delete, upsert, PUT, return preferences and singular writes.
#include "rest_test_support.h"

using namespace korvan::gateway::testing;

namespace {

using RestWrite = RestStackTest;

// Sends writes as a fresh user and checks both the answer and, where it matters, what a later GET
// finds. Tests that change existing rows first add them with addParents, then run steps that build
// on each other, so a step moved or removed changes what the later ones should see. The Prefer
// header decides how much comes back, and this constant is the common case that returns the
// written rows.
const Headers kRepresentation{{"Prefer", "return=representation"}};

TEST_F(RestWrite, InsertReturnsWhatThePreferenceAsks)
{
    // With no preference the answer is only the status: no body, and a Content-Range without range
    // or total.
    const Reply minimal = call("POST", QStringLiteral("rest_test_parents"), R"({"name":"m"})");
    EXPECT_EQ(minimal.status, 201);
    EXPECT_TRUE(minimal.body.isEmpty());
    EXPECT_EQ(minimal.header("Content-Range"), QByteArray("*/*"));

    const Reply shaped =
        call("POST", QStringLiteral("rest_test_parents?select=name,rank"), R"({"name":"r","rank":4})", kRepresentation);
    EXPECT_EQ(shaped.status, 201);
    EXPECT_EQ(shaped.json().array(), (QJsonArray{QJsonObject{{"name", "r"}, {"rank", 4}}}));
    EXPECT_EQ(shaped.header("Preference-Applied"), QByteArray("return=representation"));

    const Reply located = call("POST", QStringLiteral("rest_test_parents"), R"({"name":"h"})",
                               {{"Prefer", "return=headers-only, count=exact"}});
    EXPECT_EQ(located.status, 201);
    EXPECT_TRUE(located.header("Location").startsWith("/rest_test_parents?id=eq."))
        << located.header("Location").toStdString();
    EXPECT_EQ(located.header("Content-Range"), QByteArray("*/1"));

    // None of the three bodies carried an owner_id, yet the stored row has the id of the user in
    // the token.
    const Reply stored = call("GET", QStringLiteral("rest_test_parents?select=name,owner_id&order=name"));
    EXPECT_EQ(names(stored.json().array()), joined({"h", "m", "r"}));
    EXPECT_EQ(stored.json().array()[0].toObject().value("owner_id").toString(), m_user.id);
}

TEST_F(RestWrite, BulkInsertWithColumnsFillsMissingKeysWithNullOrDefault)
{
    // The two objects have different keys, which is refused unless columns states which keys to
    // read.
    const QByteArray body = R"([{"name":"a","rank":1,"tags":["t"]},{"name":"b"}])";
    const Reply mismatched = call("POST", QStringLiteral("rest_test_parents"), body);
    EXPECT_EQ(mismatched.status, 400);
    EXPECT_EQ(mismatched.object().value("code").toString(), QStringLiteral("PGRST102"));

    // With columns=name,rank the second row gets a null rank, and the tags sent in the first are
    // ignored, so that column keeps its default empty array.
    const Reply nulls = call("POST", QStringLiteral("rest_test_parents?columns=name,rank"), body, kRepresentation);
    EXPECT_EQ(nulls.status, 201);
    EXPECT_TRUE(nulls.json().array()[1].toObject().value("rank").isNull());
    EXPECT_EQ(nulls.json().array()[0].toObject().value("tags").toArray(), QJsonArray{})
        << "columns limits the keys read";

    // A column that is named but missing from the object is written as null, and tags does not
    // allow null (23502). The next request differs only in missing=default, which puts the default
    // in its place.
    const Reply violating = call("POST", QStringLiteral("rest_test_parents?columns=name,tags"), R"([{"name":"c"}])");
    EXPECT_EQ(violating.status, 400);
    EXPECT_EQ(violating.object().value("code").toString(), QStringLiteral("23502"));

    const Reply defaults = call("POST", QStringLiteral("rest_test_parents?columns=name,tags"), R"([{"name":"c"}])",
                                {{"Prefer", "return=representation,missing=default"}});
    EXPECT_EQ(defaults.status, 201) << defaults.body.toStdString();
    EXPECT_EQ(defaults.json().array()[0].toObject().value("tags").toArray(), QJsonArray{});

    // An identity key named in columns but left out of the objects takes the next value of its sequence.
    const Reply identity =
        call("POST", QStringLiteral("rest_test_parents?columns=id,name&select=name"), R"([{"name":"d"},{"name":"e"}])",
             {{"Prefer", "return=representation,missing=default"}});
    EXPECT_EQ(identity.status, 201) << identity.body.toStdString();
    EXPECT_EQ(names(identity.json().array()), joined({"d", "e"}));
}

TEST_F(RestWrite, UpdateAndDeleteNeedAFilterAndTouchOnlyMatches)
{
    addParents(QJsonArray{QJsonObject{{"name", "a"}, {"rank", 1}}, QJsonObject{{"name", "b"}, {"rank", 2}},
                          QJsonObject{{"name", "c"}, {"rank", 3}}});
    // Neither method may change a row in this loop, because the steps below count on ranks 1, 2
    // and 3. The first request has no filter at all. The second has a limit without an order,
    // which would leave open which row is hit.
    for (const QByteArray method : {"PATCH", "DELETE"}) {
        const Reply unfiltered =
            call(method, QStringLiteral("rest_test_parents"), method == "PATCH" ? R"({"rank":0})" : "");
        EXPECT_EQ(unfiltered.status, 400);
        EXPECT_EQ(unfiltered.object().value("code").toString(), QStringLiteral("21000"));
        EXPECT_EQ(unfiltered.object().value("message").toString(),
                  QStringLiteral("%1 requires a WHERE clause").arg(method == "PATCH" ? "UPDATE" : "DELETE"));
        const Reply limited = call(method, QStringLiteral("rest_test_parents?rank=gt.0&limit=1"),
                                   method == "PATCH" ? R"({"rank":0})" : "");
        EXPECT_EQ(limited.object().value("code").toString(), QStringLiteral("PGRST109"));
    }

    // A filter that matches nothing is not an error: the answer is the same 204 as for a
    // successful change.
    const Reply none = call("PATCH", QStringLiteral("rest_test_parents?name=eq.nobody"), R"({"rank":9})");
    EXPECT_EQ(none.status, 204);
    const Reply updated = call("PATCH", QStringLiteral("rest_test_parents?rank=gte.2&select=name,rank"),
                               R"({"rank":7})", kRepresentation);
    EXPECT_EQ(updated.status, 200);
    EXPECT_EQ(updated.header("Content-Range"), QByteArray("0-1/*"));
    EXPECT_EQ(updated.json().array().size(), 2);
    // All three ranks, now 1, 7 and 7, match. Sorting by name downwards puts c first, and the
    // limit leaves the other two alone.
    const Reply first = call("PATCH", QStringLiteral("rest_test_parents?rank=gt.0&order=name.desc&limit=1"),
                             R"({"rank":8})", kRepresentation);
    EXPECT_EQ(names(first.json().array()), joined({"c"}));

    const Reply deleted =
        call("DELETE", QStringLiteral("rest_test_parents?name=in.(a,b)&order=name"), {}, kRepresentation);
    EXPECT_EQ(deleted.status, 200);
    EXPECT_EQ(names(deleted.json().array()), joined({"a", "b"}));
    // 204 would also come back if nothing had matched, so the GET below is what proves that c is
    // gone.
    EXPECT_EQ(call("DELETE", QStringLiteral("rest_test_parents?name=eq.c")).status, 204);
    EXPECT_EQ(call("GET", QStringLiteral("rest_test_parents")).json().array().size(), 0);
}

TEST_F(RestWrite, UpsertMergesOrIgnoresOnTheConflictTarget)
{
    addParents(QJsonArray{QJsonObject{{"name", "a"}, {"rank", 1}}});
    // The conflict target is the pair of owner and name, so equal names clash only within one
    // user's rows.
    const QString path = QStringLiteral("rest_test_parents?on_conflict=owner_id,name&select=name,rank");
    const QByteArray body = R"([{"name":"a","rank":5},{"name":"b","rank":6}])";

    // Without a resolution preference the duplicate is an error, a 409 with the unique violation
    // 23505.
    const Reply plain = call("POST", QStringLiteral("rest_test_parents"), R"({"name":"a"})");
    EXPECT_EQ(plain.status, 409);
    EXPECT_EQ(plain.object().value("code").toString(), QStringLiteral("23505"));

    // "a" exists and is skipped, so only "b" is inserted and returned.
    const Reply ignored = call("POST", path, body, {{"Prefer", "resolution=ignore-duplicates,return=representation"}});
    EXPECT_EQ(ignored.status, 201) << ignored.body.toStdString();
    EXPECT_EQ(names(ignored.json().array()), joined({"b"}));

    // The only row sent already exists, so its rank goes from 1 to 5 and the status is 200, where
    // the insert above gave 201.
    const Reply merged = call("POST", path, R"([{"name":"a","rank":5}])",
                              {{"Prefer", "resolution=merge-duplicates,return=representation"}});
    EXPECT_EQ(merged.status, 200) << merged.body.toStdString();
    EXPECT_EQ(merged.json().array(), (QJsonArray{QJsonObject{{"name", "a"}, {"rank", 5}}}));
    EXPECT_EQ(merged.header("Preference-Applied"), QByteArray("resolution=merge-duplicates, return=representation"));

    // No unique constraint covers rank alone, so it cannot serve as a conflict target.
    const Reply unknownTarget = call("POST", QStringLiteral("rest_test_parents?on_conflict=rank"), R"({"name":"z"})",
                                     {{"Prefer", "resolution=merge-duplicates"}});
    EXPECT_EQ(unknownTarget.status, 400);
    EXPECT_EQ(unknownTarget.object().value("code").toString(), QStringLiteral("42P10"));
}

TEST_F(RestWrite, PutUpsertsTheRowNamedByItsKey)
{
    // The URL fixes each of the three key columns with eq, and the body has to repeat the same
    // values. The two failing requests at the end each break one of these rules.
    const QString path = QStringLiteral("rest_test_pairs?owner_id=eq.%1&left_key=eq.k&right_key=eq.1").arg(m_user.id);
    const auto body = [&](const QString &leftKey, const QString &note) {
        return compact(QJsonObject{{"owner_id", m_user.id}, {"left_key", leftKey}, {"right_key", 1}, {"note", note}});
    };
    // The first PUT creates the row and the second, with the same key, replaces its note. The
    // single row found afterwards shows that no second one was added.
    EXPECT_EQ(call("PUT", path, body("k", "n1")).status, 204);
    const Reply replaced = call("PUT", path, body("k", "n2"), kRepresentation);
    EXPECT_EQ(replaced.status, 200);
    EXPECT_EQ(replaced.json().array()[0].toObject().value("note").toString(), QStringLiteral("n2"));
    EXPECT_EQ(call("GET", QStringLiteral("rest_test_pairs")).json().array().size(), 1);

    // Only one of the key columns is filtered, so the URL does not name a single row.
    EXPECT_EQ(
        call("PUT", QStringLiteral("rest_test_pairs?left_key=eq.k"), body("k", "n")).object().value("code").toString(),
        QStringLiteral("PGRST105"));
    // The URL says left_key k while the body says "other", and this mismatch has its own code.
    EXPECT_EQ(call("PUT", path, body("other", "n")).object().value("code").toString(), QStringLiteral("PGRST115"));
}

TEST_F(RestWrite, SingularWriteOfOtherThanOneRowIsRolledBack)
{
    addParents(QJsonArray{QJsonObject{{"name", "a"}, {"rank", 1}}, QJsonObject{{"name", "b"}, {"rank", 1}}});
    // Accept asks for a single object, which turns any other number of affected rows into an
    // error.
    const Headers object{{"Accept", "application/vnd.pgrst.object+json"}, {"Prefer", "return=representation"}};
    const Reply two = call("PATCH", QStringLiteral("rest_test_parents?rank=eq.1"), R"({"rank":2})", object);
    EXPECT_EQ(two.status, 406);
    EXPECT_EQ(two.object().value("code").toString(), QStringLiteral("PGRST116"));
    // Both rows matched rank=eq.1. Finding none with rank 2 shows that the update was undone, not
    // merely reported as failed.
    EXPECT_EQ(call("GET", QStringLiteral("rest_test_parents?rank=eq.2")).json().array().size(), 0);

    const Reply zero = call("DELETE", QStringLiteral("rest_test_parents?name=eq.nobody"), {}, object);
    EXPECT_EQ(zero.object().value("details").toString(), QStringLiteral("The result contains 0 rows"));

    // One inserted row meets the condition, so the answer is the object itself without a list
    // around it.
    const Reply one = call("POST", QStringLiteral("rest_test_parents?select=name"), R"({"name":"c"})", object);
    EXPECT_EQ(one.status, 201);
    EXPECT_EQ(one.object(), (QJsonObject{{"name", "c"}}));
}

TEST_F(RestWrite, PayloadFaultsAreReportedBeforeTheDatabase)
{
    // The message is compared only where one is given; status, code and the presence of hint and
    // details are checked for each case. A PATCH takes a single object, so a list is refused even
    // with one element. The parent_id of -1 matches no parent and breaks the foreign key, which is
    // a 409 and not a 400.
    expectErrors({
        {"POST", "rest_test_parents", R"({"name":"x","nope":1})", 400, "PGRST204",
         "Could not find the 'nope' column of 'rest_test_parents' in the schema cache"},
        {"POST", "rest_test_parents", R"({"name":)", 400, "PGRST102", {}},
        {"PATCH", "rest_test_parents?id=eq.1", R"([{"name":"x"}])", 400, "PGRST102", {}},
        {"POST", "rest_test_parents", R"({"name":"x","rank":"many"})", 400, "22P02", {}},
        {"POST", "rest_test_children", R"({"parent_id":-1})", 409, "23503", {}},
        {"POST", "rest_test_nothing", R"({"name":"x"})", 404, "42P01",
         "relation \"public.rest_test_nothing\" does not exist"},
        {"GET", "rest_test_parents?select=nope", {}, 400, "42703", {}},
    });
    // The body is 60 MiB of spaces, which is not a JSON object. The 413 shows that the size is
    // judged before the content.
    const Reply huge = call("POST", QStringLiteral("rest_test_parents"), QByteArray(60 * 1024 * 1024, ' '));
    EXPECT_EQ(huge.status, 413);
}

} // namespace
