// Input that one reader would take one way and the next another: lines ending in a lone LF, query strings that
// are not text, a NUL the database would cut a mail at, a token spelled a second way, and an identifier so long
// that the database's notice about it would fill the log. Each is refused at once, or reaches the log clipped.
#include "raw_connection.h"
#include "second_gateway.h"
#include "stack_client.h"

#include <QMessageAuthenticationCode>

#include <gtest/gtest.h>

using namespace korvan::gateway::testing;

TEST(HostileInput, ALoneLineFeedIsAnsweredAtOnceNotAtTheHeaderTimeOut)
{
    KORVAN_USE_STACK(env);
    // A header time-out far beyond the waits below: only an answer given on arrival passes.
    const SecondGateway gateway(env, {{"KORVAN_GATEWAY_HEADER_TIMEOUT_MS", "60000"}});
    ASSERT_TRUE(gateway.running());
    for (const QByteArray &head :
         {QByteArray("GET /health HTTP/1.1\n"), QByteArray("GET /health HTTP/1.1\nHost: x\n\n"),
          QByteArray("GET /health HTTP/1.1\r\nHost: x\n\n")}) {
        RawConnection connection(gateway.port());
        connection.send(head);
        EXPECT_EQ(RawConnection::statusOf(connection.readAnswer(5000)), 400) << head.constData();
        EXPECT_TRUE(connection.waitClosed(3000)) << head.constData();
    }
}

TEST(HostileInput, AFilterThatIsNotUtf8TextIsRefusedBeforeAnySql)
{
    KORVAN_USE_STACK(env);
    const StackClient client(env);
    for (const char *filter : {"label=eq.%FF", "label=eq.caff%C3", "label=ilike.%C0%AF*", "label=eq.ab%00cd",
                               "or=(label.eq.a,label.eq.%ED%A0%80)"}) {
        const Reply reply =
            client.rest("GET", QStringLiteral("attack_test_rows?select=id&") + QString::fromLatin1(filter));
        EXPECT_EQ(reply.status, 400) << filter;
        EXPECT_EQ(reply.object().value("code").toString(), QStringLiteral("22021")) << filter;
    }
    EXPECT_EQ(client.rest("GET", QStringLiteral("attack_test_rows?select=id&label=eq.caff%C3%A8")).status, 200);
}

TEST(HostileInput, AMailSubjectWithANulIsRefusedNotSentCut)
{
    KORVAN_USE_STACK(env);
    const TestTenant shop = StackAdmin(env).createTenant(QStringLiteral("nul-subject"));
    const QString to = uniqueEmail(QStringLiteral("nul-subject"));
    const QString subject = QStringLiteral("Il tuo ordine") + QChar(0) + QStringLiteral(" e la fattura di un altro");
    const QJsonObject mail{{"to", to}, {"subject", subject}, {"text", "Passa a ritirarlo."}};
    const Reply reply = callFunction(env, QStringLiteral("send-email"), mail, shop.user.accessToken);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(messageCountTo(env, to), 0);
}

// Whoever writes a token writes it in one way: a second spelling is refused even with a signature over exactly
// what was sent, made here with the stack's secret.
TEST(HostileInput, ATokenSpelledAnotherWayIsRefused)
{
    KORVAN_USE_STACK(env);
    const TestUser user = StackClient(env).createUser(QStringLiteral("respelled"));
    const QList<QByteArray> parts = user.accessToken.split('.');
    ASSERT_EQ(parts.size(), 3);
    constexpr auto url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QByteArray signature = QByteArray::fromBase64(parts[2], url);
    const QByteArray claims = QByteArray::fromBase64(parts[1], url);
    const auto signedWithTheSecret = [&](const QByteArray &input) {
        const QByteArray mac = QMessageAuthenticationCode::hash(input, env.jwtSecret, QCryptographicHash::Sha256);
        return input + '.' + mac.toBase64(url);
    };
    // The same claims, with blanks that JSON ignores until their padded spelling ends in padding.
    QByteArray paddedClaims = claims;
    while (!paddedClaims.toBase64(QByteArray::Base64UrlEncoding).endsWith('='))
        paddedClaims.insert(1, ' ');
    const QByteArray paddedClaimsPart = paddedClaims.toBase64(QByteArray::Base64UrlEncoding);

    struct Case
    {
        const char *name;
        QByteArray token;
        int status;
    };
    const Case cases[] = {
        {"as issued", user.accessToken, 200},
        {"signature in padded standard base64", parts[0] + '.' + parts[1] + '.' + signature.toBase64(), 401},
        {"padded signature", parts[0] + '.' + parts[1] + '.' + signature.toBase64(QByteArray::Base64UrlEncoding), 401},
        {"padded claims", signedWithTheSecret(parts[0] + '.' + paddedClaimsPart), 401},
    };
    const StackClient client(env);
    for (const Case &c : cases) {
        EXPECT_EQ(client.rest("GET", QStringLiteral("stores?select=id"), c.token).status, c.status) << c.name;
        const Reply function = callFunction(env, QStringLiteral("send-whatsapp"), QJsonObject{}, c.token);
        EXPECT_EQ(function.status == 401, c.status == 401) << c.name << ": " << function.body.constData();
    }
}

// PostgreSQL shortens identifiers past 63 bytes and says so in a notice that quotes the identifier whole; a
// client could fill the log with it, a few megabytes a request.
TEST(HostileInput, AnIdentifierTheDatabaseShortensReachesTheLogClipped)
{
    KORVAN_USE_STACK(env);
    const SecondGateway gateway(env, {});
    ASSERT_TRUE(gateway.running());
    const QByteArray alias(20000, 'q');
    const StackClient client(*gateway.env());
    (void)client.rest("GET", QStringLiteral("stores?select=") + QString::fromLatin1(alias) + QStringLiteral(":id"));
    EXPECT_TRUE(waitUntil([&] { return gateway.log().contains("database notice"); }, std::chrono::seconds(5)))
        << gateway.log().right(2000).constData();
    const QByteArray log = gateway.log();
    EXPECT_FALSE(log.contains(QByteArray(1000, 'q')));
    for (const QByteArray &line : log.split('\n'))
        EXPECT_LT(line.size(), 1000) << line.left(200).constData();
}
