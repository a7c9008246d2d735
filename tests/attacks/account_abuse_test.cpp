// Using the account doors to learn or flood: one client making accounts or asking for password links by the
// dozen or with huge redirects, links asked for by the hundred while the outbox is stalled, and timing a password
// link to learn whether an address has an account.
#include "parallel_requests.h"
#include "raw_connection.h"
#include "second_gateway.h"
#include "stack_client.h"
#include "superuser_session.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace korvan::gateway::testing;

namespace {

Headers anonJson(const StackFacts &env)
{
    return {{"apikey", env.publishableKey}, {"Content-Type", "application/json"}};
}

// Password links waiting for the outbox, which a test holds locked.
int waitingOnTheOutbox(SuperuserSession &db)
{
    return db.query("select count(*) from pg_locks where not granted and relation = 'outbox.messages'::regclass")[0][0]
        .toInt();
}

// Asks the gateway at the address for a password link to the address; the status.
int askForLink(const QString &gatewayUrl, const StackFacts &env, const QString &email)
{
    return send("POST", gatewayUrl + QStringLiteral("/auth/v1/recover"), anonJson(env),
                QJsonDocument(QJsonObject{{"email", email}}).toJson(QJsonDocument::Compact))
        .status;
}

// The sends counted against the address in its current window.
int sendsCountedTo(SuperuserSession &db, const QString &email)
{
    const QString key =
        "mail:" +
        QString::fromLatin1(QCryptographicHash::hash(email.toLower().toUtf8(), QCryptographicHash::Sha256).toHex());
    const auto rows = db.query("select hits from auth.send_limits where key = $1", {key});
    return rows.isEmpty() ? 0 : rows[0][0].toInt();
}

// A POST whose body goes only once the gateway asks for it, as with Expect: 100-continue; the final status.
int postAskingFirst(quint16 port, const QByteArray &target, const StackFacts &env, const QByteArray &body)
{
    RawConnection connection(port);
    connection.send("POST " + target + " HTTP/1.1\r\nHost: x\r\napikey: " + env.publishableKey +
                    "\r\nContent-Type: application/json\r\nExpect: 100-continue\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n");
    QByteArray answer = connection.readAnswer(5000);
    if (RawConnection::statusOf(answer) == 100) {
        connection.send(body);
        answer = connection.readAnswer(60000);
    }
    return RawConnection::statusOf(answer);
}

} // namespace

// A password link for any address, with a redirect made of tens of megabytes of slashes (an allowed entry without
// host admits any length): refused from its size, it costs the gateway nothing near its size many times over.
TEST(AccountAbuse, APasswordLinkRequestNeverCostsTheGatewayItsSizeManyTimesOver)
{
    KORVAN_USE_STACK(env);
    const SecondGateway gateway(env, {{"KORVAN_GATEWAY_THREADS", "2"}});
    ASSERT_TRUE(gateway.running());
    const quint16 port = gateway.port();
    const QByteArray first = uniqueEmail(QStringLiteral("before-huge-redirect")).toUtf8();
    EXPECT_EQ(postAskingFirst(port, "/auth/v1/recover", env, R"({"email":")" + first + R"("})"), 200);
    const qint64 before = peakResidentKilobytes(gateway.pid());
    ASSERT_GT(before, 0);

    const QByteArray start = "korvanapp://x/";
    const auto address = [] { return uniqueEmail(QStringLiteral("huge-redirect")).toUtf8(); };
    struct Case
    {
        const char *name;
        QByteArray target;
        QByteArray body;
        int status;
    };
    const Case cases[] = {
        {"in the body", "/auth/v1/recover",
         R"({"email":")" + address() + R"(","redirect_to":")" + start + QByteArray(45 * 1000 * 1000, '/') + R"("})",
         413},
        {"in the query",
         "/auth/v1/recover?redirect_to=" + QUrl::toPercentEncoding(start) + QByteArray(1500 * 1000, '/'),
         R"({"email":")" + address() + R"("})", 400},
    };
    for (const Case &c : cases)
        EXPECT_EQ(postAskingFirst(port, c.target, env, c.body), c.status) << c.name;
    const qint64 growth = peakResidentKilobytes(gateway.pid()) - before;
    EXPECT_LT(growth, 64 * 1024) << "peak resident memory grew by " << growth << " kB";

    const QByteArray other = uniqueEmail(QStringLiteral("after-huge-redirect")).toUtf8();
    EXPECT_EQ(postAskingFirst(port, "/auth/v1/recover", env, R"({"email":")" + other + R"("})"), 200);
}

TEST(AccountAbuse, OneClientGetsOnlyAFewSignUpsAndPasswordLinksAMinute)
{
    KORVAN_USE_STACK(env);
    // A real stack's limits, the defaults, over the raised ones of the test stack (an empty value no longer stands
    // for the default: it stops the start).
    const SecondGateway gateway(env, {{"KORVAN_AUTH_ADDRESS_ATTEMPTS", "30"},
                                      {"KORVAN_AUTH_CLIENT_ATTEMPTS", "300"},
                                      {"KORVAN_AUTH_CLIENT_SIGNUPS_PER_MINUTE", "5"},
                                      {"KORVAN_AUTH_CLIENT_RECOVERIES_PER_MINUTE", "5"}});
    ASSERT_TRUE(gateway.running());
    struct Case
    {
        const char *door;
        QString path;
        QJsonObject extra;
    };
    const Case cases[] = {
        {"sign-up", QStringLiteral("/auth/v1/signup"), {{"password", "a-good-password"}}},
        {"password link", QStringLiteral("/auth/v1/recover"), {}},
    };
    for (const Case &c : cases) {
        int passed = 0;
        int refused = 0;
        // Every attempt names a new address, so only the client's own budget can stop them.
        for (int i = 0; i < 20; ++i) {
            QJsonObject body = c.extra;
            body.insert("email", uniqueEmail(QStringLiteral("spray")));
            const Reply reply =
                send("POST", gateway.url() + c.path, anonJson(env), QJsonDocument(body).toJson(QJsonDocument::Compact));
            passed += reply.status == 200;
            refused += reply.status == 429;
        }
        EXPECT_GE(passed, 3) << c.door;
        EXPECT_LE(passed, 10) << c.door;
        EXPECT_EQ(passed + refused, 20) << c.door;
    }
}

// What a request waits for shows in its locks, whatever the machine's speed: with the outbox locked, a password
// link is answered at once for a known address and an unknown one alike, and only afterwards does the work of
// either wait for the outbox. An answer that waited for the known address's rows would come later for it and
// tell the two apart.
TEST(AccountAbuse, APasswordLinkIsAnsweredBeforeAnythingIsWrittenForAnyAddress)
{
    KORVAN_USE_STACK(env);
    SuperuserSession locker(env);
    SuperuserSession db(env);
    ASSERT_TRUE(locker.isOpen() && db.isOpen());
    const StackAdmin admin(env);
    const TestUser caller = admin.createSignedInUser(QStringLiteral("oracle-caller"));
    struct Door
    {
        const char *name;
        std::function<int(ParallelRequests &, const QString &)> ask;
    };
    const Door doors[] = {
        {"reset_password",
         [&](ParallelRequests &requests, const QString &email) {
             Headers headers = anonJson(env);
             headers.append({"Authorization", "Bearer " + caller.accessToken});
             return requests.start("POST", env.url + QStringLiteral("/functions/v1/reset_password"), headers,
                                   QJsonDocument(QJsonObject{{"email", email}}).toJson(QJsonDocument::Compact));
         }},
        {"recover",
         [&](ParallelRequests &requests, const QString &email) {
             return requests.start("POST", env.url + QStringLiteral("/auth/v1/recover"), anonJson(env),
                                   QJsonDocument(QJsonObject{{"email", email}}).toJson(QJsonDocument::Compact));
         }},
    };
    for (const Door &door : doors) {
        // A new known address each time: one address gets one link a minute.
        const TestUser member = admin.createSignedInUser(QStringLiteral("oracle-known"));
        const QString ghost = uniqueEmail(QStringLiteral("oracle-ghost"));
        for (const QString &email : {member.email, ghost}) {
            const bool known = email == member.email;
            // The lock holder's session ends with the test at the latest, so the outbox is always freed.
            const char *const address = known ? ": known address" : ": unknown address";
            locker.query("begin; lock table outbox.messages in share mode");
            ParallelRequests requests;
            const int asked = door.ask(requests, email);
            requests.waitAll(5000);
            const ParallelRequests::Answer &answer = requests.answer(asked);
            EXPECT_EQ(answer.status, 200) << door.name << address << ": " << answer.body.constData();
            const bool waited = waitUntil([&] { return waitingOnTheOutbox(db) > 0; }, std::chrono::seconds(5));
            locker.query("rollback");
            EXPECT_TRUE(waited) << door.name << address;
            EXPECT_TRUE(waitUntil([&] { return waitingOnTheOutbox(db) == 0; }, std::chrono::seconds(5)));
            EXPECT_TRUE(waitUntil([&] { return messageCountTo(env, email) == (known ? 1 : 0); }, kMailWritten))
                << door.name << address;
        }
    }
}

// A password link is written after its answer, so a database that refuses it then (locked, restarting) must not
// lose it: the link comes once the database takes it again, and when it keeps refusing, the address's send is
// given back, so that asking again works at once instead of waiting a minute.
TEST(AccountAbuse, APasswordLinkRefusedByTheDatabaseComesLaterOrMayBeAskedForAgain)
{
    KORVAN_USE_STACK(env);
    const SecondGateway gateway(env, {{"KORVAN_GATEWAY_STATEMENT_TIMEOUT_MS", "300"}});
    ASSERT_TRUE(gateway.running());
    SuperuserSession locker(env);
    SuperuserSession db(env);
    ASSERT_TRUE(locker.isOpen() && db.isOpen());
    const StackAdmin admin(env);
    const auto ask = [&](const QString &email) { return askForLink(gateway.url(), env, email); };

    // Refused once: the first try meets the lock and ends at the statement's deadline; the next one writes it.
    const TestUser once = admin.createSignedInUser(QStringLiteral("link-refused-once"));
    locker.query("begin; lock table outbox.messages in share mode");
    EXPECT_EQ(ask(once.email), 200);
    EXPECT_TRUE(waitUntil([&] { return waitingOnTheOutbox(db) > 0; }, std::chrono::seconds(5)));
    EXPECT_TRUE(waitUntil([&] { return waitingOnTheOutbox(db) == 0; }, std::chrono::seconds(5)));
    locker.query("rollback");
    EXPECT_TRUE(waitUntil([&] { return messageCountTo(env, once.email) == 1; }, std::chrono::seconds(10)));

    // Refused throughout: nothing went out, so nothing is counted against the address.
    const TestUser always = admin.createSignedInUser(QStringLiteral("link-refused-always"));
    const auto sendsCounted = [&] { return sendsCountedTo(db, always.email); };
    locker.query("begin; lock table outbox.messages in share mode");
    EXPECT_EQ(ask(always.email), 200);
    EXPECT_EQ(sendsCounted(), 1);
    EXPECT_TRUE(waitUntil([&] { return sendsCounted() == 0; }, std::chrono::seconds(20)));
    locker.query("rollback");
    EXPECT_EQ(messageCountTo(env, always.email), 0);
    EXPECT_EQ(ask(always.email), 200);
    EXPECT_TRUE(waitUntil([&] { return messageCountTo(env, always.email) == 1; }, std::chrono::seconds(10)));
}

// Only sends that went are counted: a second ask, refused while the first link is still being tried, leaves
// nothing behind, so that once the first link's send is given back the address may ask again at once.
TEST(AccountAbuse, AnAskRefusedWhileTheLinkIsTriedAgainIsNotCounted)
{
    KORVAN_USE_STACK(env);
    const SecondGateway gateway(env, {{"KORVAN_GATEWAY_STATEMENT_TIMEOUT_MS", "300"}});
    ASSERT_TRUE(gateway.running());
    SuperuserSession locker(env);
    SuperuserSession db(env);
    ASSERT_TRUE(locker.isOpen() && db.isOpen());
    const TestUser user = StackAdmin(env).createSignedInUser(QStringLiteral("link-asked-again"));
    locker.query("begin; lock table outbox.messages in share mode");
    EXPECT_EQ(askForLink(gateway.url(), env, user.email), 200);
    EXPECT_EQ(askForLink(gateway.url(), env, user.email), 429);
    EXPECT_EQ(sendsCountedTo(db, user.email), 1);
    EXPECT_TRUE(waitUntil([&] { return sendsCountedTo(db, user.email) == 0; }, std::chrono::seconds(20)));
    locker.query("rollback");
    EXPECT_EQ(askForLink(gateway.url(), env, user.email), 200);
    EXPECT_TRUE(waitUntil([&] { return messageCountTo(env, user.email) == 1; }, std::chrono::seconds(10)));
}

// Password links asked for by the hundred while the outbox is stalled wait for writers of their own, on
// connections of their own: every ask is answered without a 500 or a 504, reads and sign-ins meanwhile keep their
// connections, and once the outbox is free the links are written.
TEST(AccountAbuse, AFloodOfPasswordLinksOnAStalledOutboxLeavesReadsAndSignInsTheirConnections)
{
    KORVAN_USE_STACK(env);
    const SecondGateway gateway(env, {{"KORVAN_GATEWAY_THREADS", "2"},
                                      {"KORVAN_GATEWAY_POOL_SIZE", "8"},
                                      {"KORVAN_GATEWAY_POOL_RESERVE", "2"},
                                      {"KORVAN_GATEWAY_POOL_WAIT_MS", "1000"},
                                      {"KORVAN_AUTH_CLIENT_ATTEMPTS", "100000"},
                                      {"KORVAN_AUTH_CLIENT_RECOVERIES_PER_MINUTE", "100000"}});
    ASSERT_TRUE(gateway.running());
    SuperuserSession locker(env);
    ASSERT_TRUE(locker.isOpen());
    const StackAdmin admin(env);
    const TestUser reader = admin.createSignedInUser(QStringLiteral("stall-reader"));
    QStringList known;
    for (int i = 0; i < 3; ++i)
        known.append(admin.createSignedInUser(QStringLiteral("stall-known")).email);
    const QString url = gateway.url();
    const Headers readHeaders{{"apikey", env.publishableKey}, {"Authorization", "Bearer " + reader.accessToken}};
    const QString readPath = url + QStringLiteral("/rest/v1/stores?select=id&limit=1");

    // The lock holder's session ends with the test at the latest, so the outbox is always freed.
    locker.query("begin; lock table outbox.messages in access exclusive mode");
    constexpr int kLinks = 200;
    ParallelRequests load;
    std::vector<int> links;
    std::vector<int> reads;
    for (int i = 0; i < kLinks; ++i) {
        const QString email = i < known.size() ? known.at(i) : uniqueEmail(QStringLiteral("stall-ghost"));
        links.push_back(load.start("POST", url + QStringLiteral("/auth/v1/recover"), anonJson(env),
                                   QJsonDocument(QJsonObject{{"email", email}}).toJson(QJsonDocument::Compact)));
        if (i % 20 == 19)
            reads.push_back(load.start("GET", readPath, readHeaders));
    }
    load.waitAll(10000);
    for (const int link : links) {
        const ParallelRequests::Answer &answer = load.answer(link);
        EXPECT_TRUE(answer.status == 200 || answer.status == 429) << answer.status << " " << answer.body.constData();
    }
    for (const int read : reads)
        EXPECT_EQ(load.answer(read).status, 200) << load.answer(read).body.constData();
    // The links still wait for the outbox; reads and a sign-in answer all the same.
    EXPECT_EQ(send("GET", readPath, readHeaders).status, 200);
    const QJsonObject credentials{{"email", reader.email}, {"password", reader.password}};
    EXPECT_EQ(send("POST", url + QStringLiteral("/auth/v1/token?grant_type=password"), anonJson(env),
                   QJsonDocument(credentials).toJson(QJsonDocument::Compact))
                  .status,
              200);
    locker.query("rollback");
    for (const QString &email : known)
        EXPECT_TRUE(waitUntil([&] { return messageCountTo(env, email) == 1; }, std::chrono::seconds(30)))
            << email.toStdString();
}
