/*
 * Exercises the helpers that locate a stack, wait on coroutines and set up tenants. The location
 * tests steer the lookup through environment variables and temporary folders, and undo both when
 * they end. The tenant tests work against the stack held by their fixture: they create data with
 * the admin helper, then read it back over REST with a tenant's own token, so that what a tenant
 * can see is compared with what was created.
 */
#include "stack_testing.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace korvan::testing;

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable final
{
public:
    // The old value is read in the initialisers, before the body overwrites it. Only the pointer
    // to the name is kept, so the name must outlive this object; a string literal does.
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    // qgetenv gives an empty array both for an unset variable and for one set to nothing, so this
    // flag tells them apart when restoring.
    bool m_had;
    QByteArray m_old;
};

QCoro::Task<int> failingTask()
{
    throw std::logic_error("refused");
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself, and runTask would never be given a failed task.
    co_return 0;
}

TEST(StackLocation, AFolderWithoutKeysIsNoStackAndSaysWhere)
{
    QTemporaryDir empty;
    const ScopedVariable folder("KORVAN_STACK_DIR", empty.path().toUtf8());
    QString why;
    EXPECT_FALSE(findStack(&why));
    EXPECT_TRUE(why.contains(empty.path())) << why.toStdString();
    EXPECT_EQ(stackDirectory(), empty.path());
}

TEST(StackLocation, ItsSettingsAreReadAsTheGatewayReadsThem)
{
    QTemporaryDir folder;
    const ScopedVariable chosen("KORVAN_STACK_DIR", folder.path().toUtf8());
    // ASSERT_TRUE returns from the lambda only, so the test goes on after a failed write. The file
    // is closed when the lambda returns, which flushes the text before findStack reads it.
    const auto write = [&folder](const char *name, const QByteArray &text) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size()) << name;
    };
    write("secrets.env", "SUPABASE_SERVICE_KEY=service\n");
    // A quoted value is taken with its quotes, and a line led by a blank is no setting, which stops the gateway.
    const QByteArray settings = "SUPABASE_URL=\"http://127.0.0.1:1\"\nSUPABASE_PUBLISHABLE_KEY=anon\n";
    write("stack.env", settings + " KORVAN_REST_MAX_ROWS=5\n");
    QString why;
    EXPECT_FALSE(findStack(&why));
    EXPECT_TRUE(
        why.startsWith(folder.filePath(QStringLiteral("stack.env")) + QStringLiteral(", line 3: not a setting")))
        << why.toStdString();
    // Opening with WriteOnly truncates the file, so the bad line is gone and the lookup gets as
    // far as calling the gateway.
    write("stack.env", settings);
    EXPECT_FALSE(findStack(&why));
    EXPECT_EQ(why, QStringLiteral("the gateway at \"http://127.0.0.1:1\" does not answer"));
}

TEST(StackLocation, OnlyTheTestCommandsSettingMakesAMissingStackAFailure)
{
    for (const auto &[value, required] : {std::pair{"1", true}, {"0", false}, {"", false}}) {
        const ScopedVariable setting("KORVAN_REQUIRE_STACK", value);
        EXPECT_EQ(stackRequired(), required) << "KORVAN_REQUIRE_STACK=" << value;
    }
}

TEST(TaskRunner, HandsBackAFailureAndBoundsAWait)
{
    EXPECT_THROW((void)runTask(failingTask()), std::logic_error);
    // The condition never holds, so the wait can end only by its 30 ms limit.
    EXPECT_FALSE(waitUntil([] { return false; }, std::chrono::milliseconds(30)));
}

class TenantsOnStack : public StackTest
{
protected:
    // The ids of the table's rows the user may read.
    [[nodiscard]] QStringList visibleIds(const TestUser &user, const QString &table) const
    {
        const Reply reply = send("GET", m_stack.url + QStringLiteral("/rest/v1/%1?select=id").arg(table),
                                 {{"apikey", m_stack.publishableKey}, {"Authorization", "Bearer " + user.accessToken}});
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        QStringList ids;
        for (const QJsonValue &row : reply.json().array())
            ids.append(row[QStringLiteral("id")].toString());
        return ids;
    }
};

TEST_F(TenantsOnStack, EachTenantSeesItsOwnCompanyStoreAndStaffOnly)
{
    const StackAdmin admin(m_stack);
    // Both tenants exist before the first read; otherwise a row leaking from the second could not
    // show up in the first one's lists.
    const TestTenant mine = admin.createTenant(QStringLiteral("mine"));
    const TestTenant theirs = admin.createTenant(QStringLiteral("theirs"));
    for (const TestTenant &tenant : {mine, theirs}) {
        EXPECT_EQ(visibleIds(tenant.user, QStringLiteral("companies")), QStringList{tenant.companyId});
        EXPECT_EQ(visibleIds(tenant.user, QStringLiteral("stores")), QStringList{tenant.storeId});
        EXPECT_EQ(visibleIds(tenant.user, QStringLiteral("staff_members")), QStringList{tenant.staffId});
    }
    const QJsonArray staff = admin.select(QStringLiteral("staff_members"), QStringLiteral("id"), mine.staffId);
    // Stops the test here if the row is missing, before staff[0] is read.
    ASSERT_EQ(staff.size(), 1);
    EXPECT_EQ(staff[0][QStringLiteral("system_role")].toString(), QStringLiteral("admin"));
    EXPECT_EQ(staff[0][QStringLiteral("user_id")].toString(), mine.user.id);
    EXPECT_EQ(staff[0][QStringLiteral("assigned_store_ids")].toArray(), QJsonArray{mine.storeId});
}

TEST_F(TenantsOnStack, ASetUpStepTheGatewayRefusesThrowsWithItsAnswer)
{
    const StackAdmin admin(m_stack);
    try {
        (void)admin.insert(QStringLiteral("no_such_table"), {{"name", "x"}});
        // Reached only when the insert does not throw.
        FAIL() << "the insert into a missing table was not refused";
    } catch (const std::runtime_error &refusal) {
        EXPECT_NE(std::string(refusal.what()).find("404"), std::string::npos) << refusal.what();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's event loop needs the application object, so it is built before the tests run and
    // outlives them.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
