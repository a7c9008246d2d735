// The page an order label's QR code opens, against the running stack: one Italian page for every order id,
// holding nothing of the order, and nothing at all for any other address under /orders.
#include "stack_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <gtest/gtest.h>

using namespace korvan::gateway::testing;

namespace {

// Asks a running gateway over plain HTTP for the order page, its script and the addresses around
// them, and then has a browser, driven by a node script, open the page. SetUp fills env, and get()
// and the browser test build their addresses from it. The ids are random and no order is created
// for them, so a 200 shows that the page does not depend on the order existing. The first two
// tests need just the stack; the third also needs node, chromium and the driver's own packages.
class OrderLinkPageTest : public ::testing::Test
{
protected:
    // FAIL and GTEST_SKIP both return from here, and gtest then leaves the test body out, so env
    // is read in a test only after a stack was found.
    void SetUp() override
    {
        std::optional<StackFacts> found = findStack();
        if (!found) {
            if (stackRequired())
                FAIL() << "no running stack";
            GTEST_SKIP() << "no running stack";
        }
        env = *found;
    }

    [[nodiscard]] Reply get(const QString &path, const QByteArray &method = "GET") const
    {
        return send(method, env.url + path);
    }

    StackFacts env;
};

} // namespace

TEST_F(OrderLinkPageTest, AnyOrderIdGetsTheSameItalianPageWithoutTheOrdersData)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const Reply page = get(QStringLiteral("/orders/form/") + id);
    ASSERT_EQ(page.status, 200) << page.body.toStdString();
    EXPECT_TRUE(page.header("content-type").startsWith("text/html"));
    EXPECT_TRUE(page.header("content-security-policy").contains("frame-ancestors 'none'"));
    EXPECT_EQ(page.header("cache-control"), "no-store");
    const QString html = QString::fromUtf8(page.body);
    EXPECT_TRUE(html.contains(QStringLiteral("Apri l'ordine in KORVAN sul computer del negozio.")));
    EXPECT_TRUE(html.contains(QStringLiteral("/assets/order_link.js")));
    // Nothing of the request is written into the page: the same bytes for every id.
    EXPECT_FALSE(html.contains(id));
    // The search for the id is case-sensitive, so comparing the bodies also catches an id echoed
    // in changed case.
    EXPECT_EQ(get(QStringLiteral("/orders/form/") + id.toUpper()).body, page.body);

    const Reply script = get(QStringLiteral("/assets/order_link.js"));
    EXPECT_EQ(script.status, 200);
    EXPECT_TRUE(script.body.contains("korvanapp://orders/form/"));
}

TEST_F(OrderLinkPageTest, OtherAddressesAndMethodsUnderOrdersAreRefused)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A wrong address answers 404 whatever follows /orders, while the right address with another
    // method answers 405. The encoded row is a script tag, which is no order id.
    const struct
    {
        QByteArray method;
        QString path;
        int status;
    } cases[] = {
        {"GET", QStringLiteral("/orders"), 404},
        {"GET", QStringLiteral("/orders/form/"), 404},
        {"GET", QStringLiteral("/orders/form.html"), 404},
        {"GET", QStringLiteral("/orders/form/new"), 404},
        {"GET", QStringLiteral("/orders/form/") + id + QStringLiteral("/extra"), 404},
        {"GET", QStringLiteral("/orders/form/%3Cscript%3E"), 404},
        {"POST", QStringLiteral("/orders/form/") + id, 405},
        {"DELETE", QStringLiteral("/orders/form/") + id, 405},
    };
    for (const auto &c : cases)
        EXPECT_EQ(get(c.path, c.method).status, c.status) << c.method.toStdString() << ' ' << c.path.toStdString();
}

TEST_F(OrderLinkPageTest, APhoneIsToldWhereToOpenTheOrderAndAComputerIsHandedTheProgramsLink)
{
    const QString driver = cloneSourceFile(QStringLiteral("tests/phone/order_link_page.mjs"));
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString chromium = qEnvironmentVariable("KORVAN_CHROMIUM", QStringLiteral("/usr/bin/chromium"));
    // Node looks for packages from the script's own directory upwards, so puppeteer-core is looked
    // for beside the driver and not in the working directory.
    if (node.isEmpty() || !QFile::exists(chromium) ||
        !QFile::exists(QFileInfo(driver).dir().filePath(QStringLiteral("node_modules/puppeteer-core/package.json")))) {
        const std::string why = "the page test needs node, chromium and tests/phone/install.sh";
        if (stackRequired())
            FAIL() << why;
        GTEST_SKIP() << why;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QJsonObject task{{"url", env.url + QStringLiteral("/orders/form/") + id}, {"id", id}};
    QProcess run;
    run.start(node, {driver, QString::fromUtf8(QJsonDocument(task).toJson(QJsonDocument::Compact))});
    // False after 90 seconds, and also when the process could not be started. The output is read
    // before the check so that a failure shows how far the driver came.
    const bool ended = run.waitForFinished(90000);
    const QByteArray said = run.readAllStandardOutput() + run.readAllStandardError();
    ASSERT_TRUE(ended) << said.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << said.toStdString();
}
