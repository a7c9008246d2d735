#include "auth/auth_links.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace korvan::gateway::auth;

TEST(AuthRedirects, OnlyTheSiteAndAllowedEntriesAreReachable)
{
    const RedirectPolicy policy(QStringLiteral("http://127.0.0.1:54321"),
                                {QStringLiteral("korvanapp://"), QStringLiteral("https://app.example.com/korvan")});
    struct Case
    {
        const char *target;
        bool allowed;
    };
    const Case cases[] = {
        {"korvanapp://reset-password", true},
        {"KORVANAPP://set-password#x", true},
        {"http://127.0.0.1:54321/index.html", true},
        {"http://127.0.0.1:54321", true},
        {"https://app.example.com/korvan", true},
        {"https://app.example.com/korvan/set-password?x=1", true},
        {"https://app.example.com/korvanevil", false},
        {"https://app.example.com/other", false},
        {"http://app.example.com/korvan", false},
        {"https://app.example.com:8443/korvan", false},
        {"http://127.0.0.1:54322/", false},
        {"http://127.0.0.1:54321@evil.example/", false},
        {"https://app.example.com.evil.example/korvan", false},
        {"javascript:alert(1)", false},
        {"//evil.example/", false},
        {"/relative/path", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(policy.allows(QString::fromUtf8(c.target)), c.allowed) << c.target;
    EXPECT_EQ(policy.choose(QStringLiteral("https://evil.example/")), QStringLiteral("http://127.0.0.1:54321"));
    EXPECT_EQ(policy.choose(QString()), QStringLiteral("http://127.0.0.1:54321"));
    EXPECT_EQ(policy.choose(QStringLiteral("korvanapp://reset-password")),
              QStringLiteral("korvanapp://reset-password"));
}

TEST(AuthFragments, SessionFragmentHasTheSixKeysSortedAndFormEncoded)
{
    const QString location = withFragment(QStringLiteral("korvanapp://reset-password#old"),
                                          sessionFragment(QStringLiteral("a.b-c_d"), 1700003600, 3600,
                                                          QStringLiteral("r t+/="), QStringLiteral("recovery")));
    EXPECT_EQ(location, QStringLiteral("korvanapp://reset-password#access_token=a.b-c_d&expires_at=1700003600"
                                       "&expires_in=3600&refresh_token=r+t%2B%2F%3D&token_type=bearer&type=recovery"));
    // What the clients do with it: split as a query string.
    const QUrlQuery parsed(location.section(u'#', 1).replace(u'+', QStringLiteral("%20")));
    EXPECT_EQ(parsed.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded), QStringLiteral("r t+/="));
}

TEST(AuthFragments, ErrorFragmentMapsTheStatusToAnOAuthError)
{
    struct Case
    {
        int status;
        const char *error;
    };
    for (const Case c : {Case{400, "invalid_request"}, Case{401, "unauthorized_client"}, Case{403, "access_denied"},
                         Case{500, "server_error"}}) {
        EXPECT_EQ(
            formEncode(errorFragment(c.status, QStringLiteral("otp_expired"),
                                     QStringLiteral("Email link is invalid or has expired"))),
            QStringLiteral("error=%1&error_code=otp_expired&error_description=Email+link+is+invalid+or+has+expired")
                .arg(QLatin1String(c.error)));
    }
}

TEST(AuthFragments, VerifyLinkCarriesTokenTypeAndEncodedRedirect)
{
    EXPECT_EQ(
        verifyLink(QStringLiteral("http://127.0.0.1:54321/"), QStringLiteral("tok"), QStringLiteral("invite"),
                   QStringLiteral("korvanapp://set-password")),
        QStringLiteral("http://127.0.0.1:54321/auth/v1/verify?redirect_to=korvanapp%3A%2F%2Fset-password&token=tok"
                       "&type=invite"));
}
