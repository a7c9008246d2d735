// The customer's financing page against the running stack: one page for every session, carrying the
// publishable key and nothing of the request, under a policy that lets it talk only to its own origin.
#include "stack_client.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace korvan::gateway::testing;

namespace {

// Sends plain HTTP requests to the running stack and checks status, headers and body. Both tests
// go through get(), which puts the stack's address before the path and adds no credentials of its
// own. Each returns early when there is no stack, before any request is made.
class FinancingPageTest : public StackTest
{
protected:
    [[nodiscard]] Reply get(const QString &path, const QByteArray &method = "GET") const
    {
        return send(method, m_stack.url + path);
    }
};

} // namespace

TEST_F(FinancingPageTest, EverySessionGetsTheSamePageWithThePublishableKey)
{
    if (noStack())
        return;
    // A fresh random id that the test registers nowhere, so the 200 below does not depend on the
    // session existing.
    const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Reply page = get(QStringLiteral("/financing/") + session);
    ASSERT_EQ(page.status, 200) << page.body.toStdString();
    EXPECT_TRUE(page.header("content-type").startsWith("text/html"));
    const QByteArray policy = page.header("content-security-policy");
    for (const char *rule : {"default-src 'none'", "script-src 'self'", "connect-src 'self'", "frame-ancestors 'none'"})
        EXPECT_TRUE(policy.contains(rule)) << rule;
    EXPECT_EQ(page.header("cache-control"), "no-store");
    EXPECT_TRUE(page.body.contains("content=\"" + m_stack.publishableKey + "\""));
    // The check above finds one filled-in key; this one makes sure no placeholder is left
    // elsewhere in the page.
    EXPECT_FALSE(page.body.contains("__KORVAN_PUBLISHABLE_KEY__"));
    EXPECT_FALSE(page.body.contains(session.toUtf8()));
    // A missing, malformed or markup-carrying id must give the identical body, so nothing of the
    // path can be echoed; %3Cscript%3E is an encoded <script> tag.
    for (const QString &other : {QStringLiteral("/financing"), QStringLiteral("/financing/"),
                                 QStringLiteral("/financing/abc"), QStringLiteral("/financing/%3Cscript%3E")})
        EXPECT_EQ(get(other).body, page.body) << other.toStdString();
    // The policy admits scripts only from the page's own origin, so the gateway has to serve them
    // itself.
    for (const char *asset : {"/assets/financing.js", "/assets/financing_texts.js", "/assets/realtime_broadcast.js",
                              "/assets/financing.css"})
        EXPECT_EQ(get(QString::fromLatin1(asset)).status, 200) << asset;
}

TEST_F(FinancingPageTest, DeeperAddressesAndOtherMethodsAreRefused)
{
    if (noStack())
        return;
    const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // One segment after /financing/ is served and a second gives 404, even behind a file name. The
    // 405 rows use the path form that GET answers with 200, so only the method can be the reason.
    const struct
    {
        QByteArray method;
        QString path;
        int status;
    } cases[] = {
        {"GET", QStringLiteral("/financing/") + session + QStringLiteral("/extra"), 404},
        {"GET", QStringLiteral("/financing/index.html/x"), 404},
        {"POST", QStringLiteral("/financing/") + session, 405},
        {"PUT", QStringLiteral("/financing/") + session, 405},
    };
    for (const auto &c : cases)
        EXPECT_EQ(get(c.path, c.method).status, c.status) << c.method.toStdString() << ' ' << c.path.toStdString();
}
