// What a local user other than the stack's own, or a process of the database, could learn: the database
// server's environment and the logs, checked on the running stack.
#include "stack_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stack_settings/stack_settings.h>

#include <gtest/gtest.h>

using namespace korvan::gateway;
using namespace korvan::gateway::testing;

// Both tests take paths from the stack's settings and then ask the operating system, not the
// gateway. The first goes from the data directory to the server's process id and on to that
// process's environment under /proc; the second reads the permission bits of the log files.
TEST(SecretsAtRest, TheDatabaseServerDoesNotInheritTheStacksSecrets)
{
    KORVAN_USE_STACK(env);
    const QHash<QString, QString> values = korvan::stack::readStackSettings(env.dir);
    QFile pidFile(QDir(values.value(QStringLiteral("KORVAN_PG_DATA"))).filePath(QStringLiteral("postmaster.pid")));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly)) << pidFile.fileName().toStdString();
    // Only the first line of postmaster.pid is the process id; its newline would spoil the /proc
    // path.
    const QByteArray pid = pidFile.readLine().trimmed();
    QFile postmasterEnvironment(QStringLiteral("/proc/%1/environ").arg(QString::fromLatin1(pid)));
    ASSERT_TRUE(postmasterEnvironment.open(QIODevice::ReadOnly)) << postmasterEnvironment.fileName().toStdString();
    const QByteArray variables = postmasterEnvironment.readAll();
    ASSERT_FALSE(variables.isEmpty());
    for (const char *secret :
         {"KORVAN_JWT_SECRET", "KORVAN_DB_PASSWORD", "SUPABASE_SERVICE_KEY", "SUPABASE_ANON_KEY"}) {
        const QByteArray value = values.value(QString::fromLatin1(secret)).toUtf8();
        // Without a value there would be nothing to look for, so the test stops here and names the
        // setting.
        ASSERT_FALSE(value.isEmpty()) << secret;
        EXPECT_FALSE(variables.contains(value)) << secret << " is in the postmaster's environment";
        // Catches a variable passed on under its own name with another value.
        EXPECT_FALSE(variables.contains(QByteArray(secret) + '=')) << secret;
    }
}

TEST(SecretsAtRest, TheLogsAreReadableOnlyByTheirOwners)
{
    KORVAN_USE_STACK(env);
    const QString logs[] = {
        korvan::stack::readStackSettings(env.dir).value(QStringLiteral("KORVAN_PG_LOG")),
        QDir(env.dir).filePath(QStringLiteral("gateway.log")),
    };
    // Mode 0600 leaves no bit under this mask; 0640 leaves ReadGroup and fails.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString &log : logs) {
        // A missing file has no permission bits either and would pass the check below.
        ASSERT_TRUE(QFileInfo::exists(log)) << log.toStdString();
        EXPECT_EQ(QFileInfo(log).permissions() & others, QFileDevice::Permissions()) << log.toStdString();
    }
}
