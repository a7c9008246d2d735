/*
 * Checks the auth helpers that need no server: reading a link's fragment, turning error answers
 * into exceptions, working out a session's expiry, and keeping a session on disk. The tests pass
 * literal input straight to the helpers, with canned HTTP answers for the error cases. The file
 * tests work in temporary directories, which are removed when the test ends.
 */
#include "http_answers.h"
#include "supabase/auth.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace supabase;
using supabase::test_support::answer;

namespace {

TEST(AuthFragment, ReadsASessionLink)
{
    // A full link is given here, and only the part after the # holds the fields.
    const auth::UrlFragment fragment = auth::parseFragment(QStringLiteral(
        "korvanapp://set-password#access_token=a.b.c&expires_at=1700003600&expires_in=3600&refresh_token=r1"
        "&token_type=bearer&type=recovery"));
    EXPECT_EQ(fragment.accessToken, "a.b.c");
    EXPECT_EQ(fragment.refreshToken, "r1");
    EXPECT_EQ(fragment.expiresIn, 3600);
    EXPECT_EQ(fragment.expiresAt, 1700003600);
    EXPECT_EQ(fragment.tokenType, "bearer");
    EXPECT_EQ(fragment.type, "recovery");
    EXPECT_FALSE(fragment.isError());
}

TEST(AuthFragment, ReadsAnErrorLinkWithFormEncoding)
{
    // There is no # here, so the whole text is read as the fragment. Each + in a value becomes a
    // blank.
    const auth::UrlFragment fragment = auth::parseFragment(QStringLiteral(
        "error=access_denied&error_code=otp_expired&error_description=Email+link+is+invalid+or+has+expired"));
    EXPECT_TRUE(fragment.isError());
    EXPECT_EQ(fragment.error, "access_denied");
    EXPECT_EQ(fragment.errorCode, "otp_expired");
    EXPECT_EQ(fragment.errorDescription, "Email link is invalid or has expired");
    EXPECT_TRUE(fragment.accessToken.isEmpty());
}

struct ErrorCase
{
    const char *name;
    int status;
    QByteArray body;
    QString message;
    QString code;
};

TEST(AuthErrors, EveryBodyFormatGivesMessageAndCode)
{
    // In the legacy shape "code" is the number 400, so the code comes from "error_code" and the
    // message from "msg". A body that is not JSON becomes the message itself, and an empty one
    // gives "HTTP" and the status; both leave the code empty.
    const ErrorCase cases[] = {
        {"versioned", 400, R"({"code":"invalid_credentials","message":"Invalid login credentials"})",
         "Invalid login credentials", "invalid_credentials"},
        {"legacy", 400, R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})",
         "Invalid login credentials", "invalid_credentials"},
        {"oauth", 400, R"({"error":"invalid_grant","error_description":"Invalid login credentials"})",
         "Invalid login credentials", "invalid_grant"},
        {"gateway_text", 502, "Bad Gateway", "Bad Gateway", ""},
        {"empty", 500, "", "HTTP 500", ""},
    };
    for (const ErrorCase &c : cases) {
        const AuthException error = auth::errorFromResponse(answer(c.status, c.body));
        EXPECT_EQ(error.message(), c.message) << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name;
        EXPECT_EQ(error.status(), c.status) << c.name;
    }
    // The two bodies are the same, so the status alone makes 503 retryable and 400 not.
    EXPECT_FALSE(auth::errorFromResponse(answer(400, "{}")).retryable());
    EXPECT_TRUE(auth::errorFromResponse(answer(503, "{}")).retryable());
}

TEST(AuthTokens, ExpiryIsReadFromTheTokenWhenTheAnswerLacksIt)
{
    // {"exp":1700000000}
    const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJleHAiOjE3MDAwMDAwMDB9.sig");
    EXPECT_EQ(auth::tokenExpiry(token), 1700000000);
    EXPECT_EQ(auth::tokenExpiry(QStringLiteral("not-a-jwt")), 0);
    // The second argument is the time now, in seconds: 1000 + 3600 = 4600. The given lifetime wins
    // over the expiry inside the token, which counts only when the lifetime is missing, as below.
    const Session fromExpiresIn = Session::fromJson({{"access_token", token}, {"expires_in", 3600}}, 1000);
    EXPECT_EQ(fromExpiresIn.expiresAt, 4600);
    const Session fromToken = Session::fromJson({{"access_token", token}}, 1000);
    EXPECT_EQ(fromToken.expiresAt, 1700000000);
}

TEST(SessionFile, IsPrivateAndRoundTrips)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The "auth" directory does not exist yet, so saving has to create it.
    const QString path = dir.filePath(QStringLiteral("auth/session.json"));
    Session session;
    session.accessToken = QStringLiteral("access");
    session.refreshToken = QStringLiteral("refresh");
    session.expiresIn = 3600;
    session.expiresAt = 1700003600;
    session.user = User::fromJson({{"id", "u1"}, {"email", "a@b.it"}, {"role", "authenticated"}});

    // With a mask of 0 the process takes no permission bits away, so the 0600 checked below must
    // come from saveSession itself. The mask is process-wide and is put back afterwards.
    const mode_t previous = ::umask(0);
    auth::saveSession(path, session);
    auth::saveSession(path, session); // replacing keeps the mode too
    ::umask(previous);

    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(auth::loadSession(path), session);

    auth::removeSession(path);
    EXPECT_EQ(auth::loadSession(path), std::nullopt);
}

TEST(SessionFile, UnreadableOrIncompleteFilesAreNoSession)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Valid JSON with an access token but no refresh token does not count as a session.
    file.write(R"({"access_token":"a"})");
    file.close();
    EXPECT_EQ(auth::loadSession(path), std::nullopt);
    EXPECT_EQ(auth::loadSession(dir.filePath(QStringLiteral("missing.json"))), std::nullopt);
}

} // namespace
