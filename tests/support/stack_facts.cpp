/*
 * Finds the local stack and decides what a test does without one. The folder comes from an
 * environment variable or from looking for stack.env in the source tree; findStack reads the
 * settings there and then asks the gateway for /health. StackTest::SetUp goes through
 * KORVAN_USE_STACK, which either binds the facts or ends the test with the message built here.
 */
#include "stack_facts.h"

#include "blocking_http.h"
#include "clone_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <stack_settings/stack_settings.h>

#include <stdexcept>

namespace korvan::testing {

QString sourceDirectory()
{
    return QString::fromUtf8(cloneSourceFolder());
}

QString stackDirectory()
{
    const QString chosen = qEnvironmentVariable("KORVAN_STACK_DIR");
    if (!chosen.isEmpty())
        return chosen;
    const QDir repo(sourceDirectory());
    // The order decides: when both folders hold a stack.env, .stack-test wins. When neither does,
    // its path is still returned, so callers have a folder to look in.
    for (const QString &name : {QStringLiteral(".stack-test"), QStringLiteral(".stack")}) {
        if (QFileInfo::exists(repo.filePath(name + QStringLiteral("/stack.env"))))
            return repo.filePath(name);
    }
    return repo.filePath(QStringLiteral(".stack-test"));
}

QString cloneSourceFile(const QString &relative)
{
    return QDir(sourceDirectory()).filePath(relative);
}

std::optional<StackFacts> findStack(QString *why)
{
    QString ignored;
    // Falling back to a local string lets each exit below write its reason without checking for
    // null.
    QString &reason = why ? *why : ignored;
    const QDir dir(stackDirectory());
    // The settings as the gateway reads them, so that a line it refuses is the reason here too.
    QHash<QString, QString> values;
    try {
        values = stack::readStackSettings(dir.path());
    } catch (const std::runtime_error &error) {
        reason = QString::fromUtf8(error.what());
        return std::nullopt;
    }
    StackFacts facts;
    facts.dir = dir.path();
    facts.url = values.value(QStringLiteral("SUPABASE_URL"));
    facts.publishableKey = values.value(QStringLiteral("SUPABASE_PUBLISHABLE_KEY")).toUtf8();
    facts.serviceKey = values.value(QStringLiteral("SUPABASE_SERVICE_KEY")).toUtf8();
    facts.jwtSecret = values.value(QStringLiteral("KORVAN_JWT_SECRET")).toUtf8();
    facts.dbPassword = values.value(QStringLiteral("KORVAN_DB_PASSWORD")).toUtf8();
    facts.pgPort = quint16(values.value(QStringLiteral("KORVAN_PG_PORT")).toUInt());
    facts.pgData = values.value(QStringLiteral("KORVAN_PG_DATA"));
    facts.pgSocketDir = values.value(QStringLiteral("KORVAN_PG_SOCKET_DIR"), dir.filePath(QStringLiteral("run")));
    facts.pgLog = values.value(QStringLiteral("KORVAN_PG_LOG"));
    // Only the URL and the two API keys are required. The other settings may be missing, which
    // leaves their fields empty and the port 0.
    if (facts.url.isEmpty() || facts.publishableKey.isEmpty() || facts.serviceKey.isEmpty()) {
        reason = QStringLiteral("no stack keys in %1").arg(facts.dir);
        return std::nullopt;
    }
    const Reply health = send("GET", facts.url + QStringLiteral("/health"), {}, {}, std::chrono::seconds(5));
    if (health.status != 200) {
        // Status 0 is taken as no answer at all; another status is quoted in the reason.
        reason = health.status == 0
                     ? QStringLiteral("the gateway at %1 does not answer").arg(facts.url)
                     : QStringLiteral("the gateway at %1 answers /health with %2").arg(facts.url).arg(health.status);
        return std::nullopt;
    }
    return facts;
}

bool stackRequired()
{
    return qEnvironmentVariable("KORVAN_REQUIRE_STACK") == QLatin1String("1");
}

std::string missingStackMessage(const QString &why)
{
    return QStringLiteral("local stack not usable: %1 (start it with scripts/stack.sh start)").arg(why).toStdString();
}

void StackTest::SetUp()
{
    // When the stack is unusable the macro returns from this function only, before the fields are
    // set. That is why a derived SetUp has to check noStack() itself.
    KORVAN_USE_STACK(stack);
    m_stack = stack;
    // Thirteen characters are the first two groups of the UUID with their hyphen (8 + 1 + 4), such
    // as 1b4e28ba-2fa1.
    m_runId = QUuid::createUuid().toString(QUuid::WithoutBraces).left(13);
}

} // namespace korvan::testing
