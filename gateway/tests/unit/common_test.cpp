#include "common/caller.h"
#include "common/jwt.h"
#include "http/http_message.h"
#include "http/http_server.h"
#include "http/static_files.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvan::gateway;

TEST(Jwt, SignedTokenVerifiesAndTamperingIsRefused)
{
    const QByteArray secret = "0123456789abcdef0123456789abcdef";
    const QJsonObject claims{{"sub", "u1"}, {"role", "authenticated"}, {"exp", 4102444800.0}};
    const QByteArray token = signJwt(claims, secret);

    const auto verified = verifyJwt(token, secret);
    ASSERT_TRUE(std::holds_alternative<QJsonObject>(verified));
    EXPECT_EQ(std::get<QJsonObject>(verified), claims);

    EXPECT_EQ(std::get<JwtError>(verifyJwt(token, "another secret")).failure, JwtFailure::BadSignature);
    QByteArray forged = token;
    forged[forged.indexOf('.') + 2] = forged[forged.indexOf('.') + 2] == 'A' ? 'B' : 'A';
    EXPECT_TRUE(std::holds_alternative<JwtError>(verifyJwt(forged, secret)));
    EXPECT_EQ(std::get<JwtError>(verifyJwt("a.b", secret)).failure, JwtFailure::Malformed);
}

TEST(Jwt, ExpiryHonoursThirtySecondsOfSkew)
{
    const QByteArray secret = "s";
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    const auto tokenExpiringAt = [&](qint64 exp) { return signJwt(QJsonObject{{"exp", double(exp)}}, secret); };
    EXPECT_TRUE(std::holds_alternative<QJsonObject>(verifyJwt(tokenExpiringAt(1'000'000 - 20), secret, now)));
    EXPECT_EQ(std::get<JwtError>(verifyJwt(tokenExpiringAt(1'000'000 - 31), secret, now)).failure, JwtFailure::Expired);
}

TEST(Jwt, ATokenWithoutANumericExpiryIsRefused)
{
    const QByteArray secret = "s";
    for (const QJsonObject &claims :
         {QJsonObject{{"role", "service_role"}}, QJsonObject{{"role", "anon"}, {"exp", "4102444800"}},
          QJsonObject{{"role", "anon"}, {"exp", QJsonValue::Null}}}) {
        const auto verified = verifyJwt(signJwt(claims, secret), secret);
        ASSERT_TRUE(std::holds_alternative<JwtError>(verified)) << QJsonDocument(claims).toJson().constData();
        EXPECT_EQ(std::get<JwtError>(verified).failure, JwtFailure::MissingExpiry);
    }
}

// Every part of a token is written in one way only, the URL-safe alphabet without padding, even when whoever
// wrote it holds the secret and signed exactly what they wrote.
TEST(Jwt, OnlyTheUnpaddedUrlSafeAlphabetIsAccepted)
{
    const QByteArray secret = "0123456789abcdef0123456789abcdef";
    constexpr auto url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    constexpr auto urlPadded = QByteArray::Base64UrlEncoding;
    constexpr auto standard = QByteArray::Base64Encoding;
    constexpr auto standardBare = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;
    const auto mac = [&](const QByteArray &input) {
        return QMessageAuthenticationCode::hash(input, secret, QCryptographicHash::Sha256);
    };
    const auto token = [&](const QByteArray &header, const QByteArray &claims, QByteArray::Base64Options headerSpelling,
                           QByteArray::Base64Options claimsSpelling, QByteArray::Base64Options signatureSpelling) {
        const QByteArray input = header.toBase64(headerSpelling) + '.' + claims.toBase64(claimsSpelling);
        return input + '.' + mac(input).toBase64(signatureSpelling);
    };
    // Both parts need padding, and the claims have a + where the URL-safe alphabet has a -.
    const QByteArray header = R"({"alg":"HS256","kid":"k"})";
    const QByteArray claims = R"({"exp":4102444800,"role":"anon","sub":"??>>~~"})";
    ASSERT_TRUE(header.toBase64(urlPadded).endsWith('=') && claims.toBase64(urlPadded).endsWith('='));
    ASSERT_TRUE(claims.toBase64(standardBare).contains('+'));
    // A signature whose standard spelling has a + or a /, for the case where only the alphabet differs.
    const auto standardOnly = [&](const QByteArray &someClaims) {
        const QByteArray spelled = mac(header.toBase64(url) + '.' + someClaims.toBase64(url)).toBase64(standardBare);
        return spelled.contains('+') || spelled.contains('/');
    };
    QByteArray signedClaims = claims;
    for (int nonce = 0; !standardOnly(signedClaims); ++nonce)
        signedClaims = R"({"exp":4102444800,"n":)" + QByteArray::number(nonce) + R"(,"role":"anon"})";

    ASSERT_TRUE(std::holds_alternative<QJsonObject>(verifyJwt(token(header, claims, url, url, url), secret)));
    struct Case
    {
        const char *name;
        QByteArray token;
    };
    const Case cases[] = {
        {"padded header", token(header, claims, urlPadded, url, url)},
        {"padded claims", token(header, claims, url, urlPadded, url)},
        {"claims in the standard alphabet", token(header, claims, url, standardBare, url)},
        {"claims in padded standard base64", token(header, claims, url, standard, url)},
        {"padded signature", token(header, claims, url, url, urlPadded)},
        {"signature in the standard alphabet", token(header, signedClaims, url, url, standardBare)},
        {"signature in padded standard base64", token(header, signedClaims, url, url, standard)},
    };
    for (const Case &c : cases) {
        const auto verified = verifyJwt(c.token, secret);
        ASSERT_TRUE(std::holds_alternative<JwtError>(verified)) << c.name << ": " << c.token.constData();
        EXPECT_NE(std::get<JwtError>(verified).failure, JwtFailure::Expired) << c.name;
    }
}

TEST(VerifiedTokens, AKnownTokenAnswersAsWhenFirstVerifiedUntilItExpires)
{
    GatewayConfig config;
    config.jwtSecret = "0123456789abcdef0123456789abcdef";
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC);
    const QJsonObject claims{{"sub", "u1"}, {"role", "authenticated"}, {"exp", double(1'000'000 + 60)}};
    const QByteArray token = signJwt(claims, config.jwtSecret);
    QByteArray forged = token;
    forged[forged.indexOf('.') + 2] = forged[forged.indexOf('.') + 2] == 'A' ? 'B' : 'A';
    const QByteArray otherSecret = signJwt(claims, "another secret");

    VerifiedTokens recent;
    struct Case
    {
        const char *name;
        QByteArray token;
        QDateTime at;
        std::optional<CallerFailure> refused;
    };
    const Case cases[] = {
        {"first use verifies", token, now, std::nullopt},
        {"second use is the same caller", token, now.addSecs(30), std::nullopt},
        {"a forged copy is refused", forged, now, CallerFailure::InvalidToken},
        {"another secret's is refused", otherSecret, now, CallerFailure::InvalidToken},
        {"refused again, never remembered", otherSecret, now, CallerFailure::InvalidToken},
        {"past its expiry and the skew", token, now.addSecs(60 + 31), CallerFailure::ExpiredToken},
        {"and not remembered as valid after", token, now.addSecs(60 + 31), CallerFailure::ExpiredToken},
    };
    const DbIdentity fresh = std::get<Caller>(callerFromToken(token, config, now)).identity();
    for (const Case &c : cases) {
        const auto answer = recent.caller(c.token, config, c.at);
        const auto direct = callerFromToken(c.token, config, c.at);
        ASSERT_EQ(std::holds_alternative<CallerError>(answer), std::holds_alternative<CallerError>(direct)) << c.name;
        if (c.refused) {
            ASSERT_TRUE(std::holds_alternative<CallerError>(answer)) << c.name;
            EXPECT_EQ(std::get<CallerError>(answer).failure, *c.refused) << c.name;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Caller>(answer)) << c.name;
        const Caller &caller = std::get<Caller>(answer);
        EXPECT_EQ(caller.claims, claims) << c.name;
        EXPECT_EQ(caller.identity().role, fresh.role) << c.name;
        EXPECT_EQ(caller.identity().claimsJson, fresh.claimsJson) << c.name;
    }
}

TEST(VerifiedTokens, ManyDifferentTokensEachKeepTheirOwnCaller)
{
    GatewayConfig config;
    config.jwtSecret = "s";
    VerifiedTokens recent;
    const auto tokenOf = [&](int user) {
        return signJwt(QJsonObject{{"sub", QString::number(user)}, {"role", "authenticated"}, {"exp", 4102444800.0}},
                       config.jwtSecret);
    };
    for (int round = 0; round < 2; ++round) {
        for (int user = 0; user < 1500; user += round + 1) {
            const auto answer = recent.caller(tokenOf(user), config);
            ASSERT_TRUE(std::holds_alternative<Caller>(answer)) << user;
            ASSERT_EQ(std::get<Caller>(answer).userId(), QString::number(user));
        }
    }
}

TEST(HttpRequest, QueryItemsDecodePlusAsBlankAndKeepEncodedPlus)
{
    HttpRequest request;
    request.rawQuery = "created_at=gte.2024-05-01T10:00:00%2B00:00&name=eq.a+b&select=*";
    const auto items = request.queryItems();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].second, QStringLiteral("gte.2024-05-01T10:00:00+00:00"));
    EXPECT_EQ(items[1].second, QStringLiteral("eq.a b"));
    EXPECT_EQ(request.queryValue(u"select"), QStringLiteral("*"));
}

TEST(HttpServer, SerializedResponseCarriesLengthAndDropsBodyForHead)
{
    HttpResponse response = HttpResponse::json(200, QByteArray("[1]"));
    const QByteArray get = serializeResponse(response, false, false);
    EXPECT_TRUE(get.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(get.contains("Content-Length: 3\r\n"));
    EXPECT_TRUE(get.endsWith("\r\n\r\n[1]"));
    EXPECT_TRUE(serializeResponse(response, true, false).endsWith("\r\n\r\n"));
    EXPECT_FALSE(serializeResponse(HttpResponse::empty(204), false, false).contains("Content-Length"));
}

TEST(StaticFiles, PathsStayInsideTheRoot)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("upload"));
    for (const QString &name : {QStringLiteral("index.html"), QStringLiteral("upload/app.js")}) {
        QFile file(QDir(root.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    struct Case
    {
        QString path;
        bool served;
    };
    const Case cases[] = {
        {"/", true},
        {"/upload/app.js", true},
        {"/upload/../index.html", false},
        {"/./index.html", false},
        {"/upload\\app.js", false},
        {"//index.html", false},
        {"/missing.js", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(staticFilePath(root.path(), c.path).has_value(), c.served) << c.path.toStdString();
}
