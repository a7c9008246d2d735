// Every number a user may set for the gateway is taken as written or stops the start naming the setting: a limit that
// cannot be used is never swapped for the default without a word. The settings files are read line by line as the stack
// scripts read them.
#include "auth/auth_settings.h"
#include "clone_paths.h"
#include "common/gateway_config.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stack_settings/stack_settings.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

using namespace korvan::gateway;

namespace {

struct Loaded
{
    GatewayConfig config;
    auth::AuthSettings auth;
};

// Both readers of the stack's settings over the same values, as the gateway's start runs them.
Loaded load(const QHash<QString, QString> &values)
{
    Loaded loaded;
    readOptionalSettings(loaded.config, values);
    loaded.auth = auth::authSettingsFrom(values, loaded.config);
    return loaded;
}

struct NumericSetting
{
    const char *key;
    qint64 minimum;
    qint64 maximum;
    std::function<qint64(const Loaded &)> field;
};

constexpr qint64 kInt = std::numeric_limits<int>::max();
constexpr qint64 kLong = std::numeric_limits<qint64>::max();

const std::vector<NumericSetting> &numericSettings()
{
    static const std::vector<NumericSetting> settings = {
        {"KORVAN_GATEWAY_POOL_SIZE", 1, kInt, [](const Loaded &l) { return l.config.poolSize; }},
        {"KORVAN_GATEWAY_POOL_RESERVE", 0, kInt, [](const Loaded &l) { return l.config.poolReserve; }},
        {"KORVAN_GATEWAY_POOL_WAIT_MS", 1, kInt, [](const Loaded &l) { return l.config.poolWaitMs; }},
        {"KORVAN_GATEWAY_STATEMENT_TIMEOUT_MS", 1, kInt, [](const Loaded &l) { return l.config.statementTimeoutMs; }},
        {"KORVAN_GATEWAY_REQUEST_TIMEOUT_MS", 1, kInt, [](const Loaded &l) { return l.config.requestTimeoutMs; }},
        {"KORVAN_GATEWAY_THREADS", 1, kInt, [](const Loaded &l) { return l.config.serverThreads; }},
        {"KORVAN_GATEWAY_MAX_REQUEST_LINE_BYTES", 1, kLong,
         [](const Loaded &l) { return l.config.http.maxRequestLineBytes; }},
        {"KORVAN_GATEWAY_MAX_HEADER_BYTES", 1, kLong, [](const Loaded &l) { return l.config.http.maxHeaderBytes; }},
        {"KORVAN_GATEWAY_MAX_BODY_BYTES", 1, kLong, [](const Loaded &l) { return l.config.http.maxBodyBytes; }},
        {"KORVAN_GATEWAY_HEADER_TIMEOUT_MS", 1, kInt, [](const Loaded &l) { return l.config.http.headerTimeoutMs; }},
        {"KORVAN_GATEWAY_BODY_TIMEOUT_MS", 1, kInt, [](const Loaded &l) { return l.config.http.bodyTimeoutMs; }},
        {"KORVAN_GATEWAY_IDLE_TIMEOUT_MS", 1, kInt, [](const Loaded &l) { return l.config.http.idleTimeoutMs; }},
        {"KORVAN_GATEWAY_MAX_CONNECTIONS_PER_ADDRESS", 1, kInt,
         [](const Loaded &l) { return l.config.http.maxConnectionsPerAddress; }},
        {"KORVAN_GATEWAY_MAX_WEBSOCKET_MESSAGE_BYTES", 1, kLong,
         [](const Loaded &l) { return l.config.http.maxWebSocketMessageBytes; }},
        {"KORVAN_GATEWAY_MAX_AUTH_BODY_BYTES", 1, kLong,
         [](const Loaded &l) { return l.config.http.maxAuthBodyBytes; }},
        {"KORVAN_REST_MAX_FILTERS", 1, kInt, [](const Loaded &l) { return l.config.restLimits.filters; }},
        {"KORVAN_REST_MAX_BIND_PARAMETERS", 1, kInt,
         [](const Loaded &l) { return l.config.restLimits.bindParameters; }},
        {"KORVAN_REST_MAX_IN_LIST", 1, kInt, [](const Loaded &l) { return l.config.restLimits.inListItems; }},
        {"KORVAN_REST_MAX_JSON_PATH", 1, kInt, [](const Loaded &l) { return l.config.restLimits.jsonPathSteps; }},
        {"KORVAN_REST_MAX_EMBED_DEPTH", 1, kInt, [](const Loaded &l) { return l.config.restLimits.embedDepth; }},
        {"KORVAN_REST_MAX_SELECT_ITEMS", 1, kInt, [](const Loaded &l) { return l.config.restLimits.selectItems; }},
        {"KORVAN_REST_MAX_ROWS", 0, kInt, [](const Loaded &l) { return l.config.restLimits.maxRows; }},
        {"KORVAN_SESSION_CHECK_SECONDS", 1, kLong, [](const Loaded &l) { return l.config.sessionCheckSeconds; }},
        {"KORVAN_SMTP_PORT", 1, 65535, [](const Loaded &l) { return l.auth.smtp.port; }},
        {"KORVAN_SMTP_TIMEOUT_SECONDS", 1, kInt, [](const Loaded &l) { return l.auth.smtp.timeoutSeconds; }},
        {"KORVAN_AUTH_LINK_SECONDS", 1, kLong, [](const Loaded &l) { return l.auth.linkSeconds; }},
        {"KORVAN_AUTH_MAIL_INTERVAL_SECONDS", 1, kLong, [](const Loaded &l) { return l.auth.mailIntervalSeconds; }},
        {"KORVAN_AUTH_CALLER_MAIL_LIMIT", 1, kInt, [](const Loaded &l) { return l.auth.callerMailLimit; }},
        {"KORVAN_FUNCTIONS_MESSAGE_LIMIT", 1, kInt, [](const Loaded &l) { return l.auth.callerMessageLimit; }},
        {"KORVAN_AUTH_ADDRESS_ATTEMPTS", 1, kInt, [](const Loaded &l) { return l.auth.addressAttempts; }},
        {"KORVAN_AUTH_CLIENT_ATTEMPTS", 1, kInt, [](const Loaded &l) { return l.auth.clientAttempts; }},
        {"KORVAN_AUTH_ATTEMPT_WINDOW_SECONDS", 1, kLong, [](const Loaded &l) { return l.auth.attemptWindowSeconds; }},
        {"KORVAN_AUTH_CLIENT_SIGNUPS_PER_MINUTE", 1, kInt,
         [](const Loaded &l) { return l.auth.clientSignUpsPerMinute; }},
        {"KORVAN_AUTH_CLIENT_RECOVERIES_PER_MINUTE", 1, kInt,
         [](const Loaded &l) { return l.auth.clientRecoveriesPerMinute; }},
        {"KORVAN_AUTH_MAX_METADATA_BYTES", 1, kInt, [](const Loaded &l) { return l.auth.maxUserMetadataBytes; }},
    };
    return settings;
}

// The message a refused value stops the start with, or nothing when the values load.
std::optional<std::string> refusal(const QHash<QString, QString> &values)
{
    try {
        static_cast<void>(load(values));
        return std::nullopt;
    } catch (const std::runtime_error &error) {
        return std::string(error.what());
    }
}

// One case of tests/scripts/settings_lines.txt, the table the stack scripts are held to as well.
struct SettingsLine
{
    QByteArray row; // as the table writes it
    QByteArray line;
    QByteArray gives; // "nothing", "refused" or "set KEY=VALUE"
};

// The table's \t, \r, \0 and \\ as the characters they stand for; any other escape fails the test.
QByteArray unescaped(const QByteArray &text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes.append(text[i]);
            continue;
        }
        const char next = i + 1 < text.size() ? text[++i] : '\0';
        EXPECT_TRUE(next == 't' || next == 'r' || next == '0' || next == '\\')
            << "unknown escape in " << text.constData();
        bytes.append(next == 't' ? '\t' : next == 'r' ? '\r' : next == '0' ? '\0' : next);
    }
    return bytes;
}

std::vector<SettingsLine> settingsLines()
{
    QFile table(QString::fromUtf8(korvan::cloneSourceFolder()) + QStringLiteral("/tests/scripts/settings_lines.txt"));
    EXPECT_TRUE(table.open(QIODevice::ReadOnly)) << table.fileName().toStdString();
    std::vector<SettingsLine> cases;
    for (const QByteArray &row : table.readAll().split('\n')) {
        if (row.isEmpty() || row.startsWith('#'))
            continue;
        const qsizetype tab = row.indexOf('\t');
        if (tab <= 0) {
            ADD_FAILURE() << "a case without its tab: " << row.constData();
            continue;
        }
        cases.push_back({row, unescaped(row.sliced(tab + 1)), unescaped(row.first(tab))});
    }
    return cases;
}

// What the gateway makes of a file holding a comment and then the line, in the table's words.
std::string readingOf(const QByteArray &line)
{
    const QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("stack.env"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("# the case is on line 2\n" + line + '\n') < 0)
        return "not written";
    file.close();
    try {
        const QHash<QString, QString> values = korvan::stack::readEnvFile(path);
        if (values.size() > 1)
            return "more than one setting";
        return values.isEmpty() ? "nothing"
                                : "set " + (values.begin().key() + u'=' + values.begin().value()).toStdString();
    } catch (const std::runtime_error &error) {
        const std::string named = (path + QStringLiteral(", line 2: not a setting")).toStdString();
        return std::string(error.what()).starts_with(named)
                   ? "refused"
                   : "refused without naming line 2: " + std::string(error.what());
    }
}

} // namespace

TEST(GatewaySettings, EachLineIsReadAsTheStackScriptsReadIt)
{
    const std::vector<SettingsLine> cases = settingsLines();
    ASSERT_FALSE(cases.empty());
    for (const SettingsLine &c : cases)
        EXPECT_EQ(readingOf(c.line), c.gives.toStdString()) << c.row.constData();
}

TEST(GatewaySettings, EveryNumberIsTakenAsWrittenOrStopsTheStartNamingIt)
{
    for (const NumericSetting &setting : numericSettings()) {
        const QString key = QString::fromLatin1(setting.key);
        const auto loads = [&](const QString &value, qint64 expected) {
            const std::optional<std::string> refused = refusal({{key, value}});
            ASSERT_FALSE(refused) << setting.key << '=' << value.toStdString() << ": " << *refused;
            EXPECT_EQ(setting.field(load({{key, value}})), expected) << setting.key << '=' << value.toStdString();
        };
        loads(QStringLiteral("7"), 7);
        loads(QStringLiteral(" 12 "), 12);
        loads(QString::number(setting.minimum), setting.minimum);
        loads(QString::number(setting.maximum), setting.maximum);

        QStringList unusable = {QStringLiteral("-5"),
                                QStringLiteral("abc"),
                                QString(),
                                QStringLiteral("  "),
                                QStringLiteral("1.5"),
                                QStringLiteral("18446744073709551616"),
                                QString::number(setting.minimum - 1),
                                QString(100000, u'7')};
        if (setting.maximum < kLong)
            unusable.append(QString::number(setting.maximum + 1));
        for (const QString &value : unusable) {
            const std::optional<std::string> refused = refusal({{key, value}});
            ASSERT_TRUE(refused) << setting.key << '=' << value.toStdString() << " was taken";
            EXPECT_NE(refused->find(setting.key), std::string::npos) << *refused;
            // The log quotes a value a few hundred bytes long at most.
            EXPECT_LT(refused->size(), 600u) << setting.key;
        }
    }
}

TEST(GatewaySettings, AbsentNumbersKeepTheirDefaults)
{
    const Loaded defaults{GatewayConfig(), auth::authSettingsFrom({}, GatewayConfig())};
    const Loaded loaded = load({});
    for (const NumericSetting &setting : numericSettings())
        EXPECT_EQ(setting.field(loaded), setting.field(defaults)) << setting.key;
}

TEST(GatewaySettings, PortsOfTheStackFolderMustBePorts)
{
    struct Case
    {
        const char *gatewayPort;
        const char *pgPort;
        const char *refusedKey; // nullptr: loads
    };
    const Case cases[] = {
        {"54321", "54329", nullptr},        {"70000", "54329", "KORVAN_GATEWAY_PORT"},
        {"54321", "abc", "KORVAN_PG_PORT"}, {"0", "54329", "KORVAN_GATEWAY_PORT"},
        {"54321", "-1", "KORVAN_PG_PORT"},
    };
    for (const Case &c : cases) {
        const QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile stack(QDir(dir.path()).filePath(QStringLiteral("stack.env")));
        ASSERT_TRUE(stack.open(QIODevice::WriteOnly));
        stack.write(QByteArray("KORVAN_GATEWAY_PORT=") + c.gatewayPort + "\nKORVAN_PG_PORT=" + c.pgPort +
                    "\nSUPABASE_URL=http://127.0.0.1:54321\nSUPABASE_PUBLISHABLE_KEY=anon\n");
        stack.close();
        QFile secrets(QDir(dir.path()).filePath(QStringLiteral("secrets.env")));
        ASSERT_TRUE(secrets.open(QIODevice::WriteOnly));
        secrets.write("SUPABASE_SERVICE_KEY=service\nKORVAN_JWT_SECRET=secret\nKORVAN_DB_PASSWORD=password\n");
        secrets.close();
        try {
            const GatewayConfig config = loadGatewayConfig(dir.path(), dir.path());
            EXPECT_EQ(c.refusedKey, nullptr) << c.gatewayPort << ' ' << c.pgPort << " loaded";
            EXPECT_EQ(config.port, 54321);
            EXPECT_EQ(config.pgPort, 54329);
        } catch (const std::runtime_error &error) {
            ASSERT_NE(c.refusedKey, nullptr) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.refusedKey), std::string::npos) << error.what();
        }
    }
}

// The gateway's settings and its auth service's are read from the stack folder by one rule: secrets.env wins over
// stack.env, and the credentials of outside services come from secrets.env alone.
TEST(GatewaySettings, StackAndSecretsAreReadByOneRule)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const QString &name, const QByteArray &bytes) {
        QFile file(QDir(dir.path()).filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(QStringLiteral("stack.env"),
                      "KORVAN_GATEWAY_PORT=54321\nKORVAN_PG_PORT=54329\nSUPABASE_URL=http://127.0.0.1:54321\n"
                      "SUPABASE_PUBLISHABLE_KEY=anon\nKORVAN_REST_MAX_ROWS=5\nKORVAN_AUTH_LINK_SECONDS=50\n"
                      "KORVAN_SMTP_PASSWORD=in-the-open\nKORVAN_WHATSAPP_API_TOKEN=in-the-open\n"));
    const QByteArray secrets = "SUPABASE_SERVICE_KEY=service\nKORVAN_JWT_SECRET=secret\nKORVAN_DB_PASSWORD=password\n"
                               "KORVAN_REST_MAX_ROWS=7\nKORVAN_AUTH_LINK_SECONDS=70\n";
    ASSERT_TRUE(write(QStringLiteral("secrets.env"), secrets));

    const GatewayConfig config = loadGatewayConfig(dir.path(), dir.path());
    const auth::AuthSettings auth = auth::loadAuthSettings(config);
    EXPECT_EQ(config.restLimits.maxRows, 7);
    EXPECT_EQ(auth.linkSeconds, 70);
    EXPECT_EQ(auth.smtp.password, QByteArray());
    EXPECT_EQ(auth.whatsAppApi.token, QByteArray());

    ASSERT_TRUE(write(QStringLiteral("secrets.env"),
                      secrets + "KORVAN_SMTP_PASSWORD=kept\nKORVAN_WHATSAPP_API_TOKEN=kept too\n"));
    const auth::AuthSettings withCredentials = auth::loadAuthSettings(config);
    EXPECT_EQ(withCredentials.smtp.password, QByteArray("kept"));
    EXPECT_EQ(withCredentials.whatsAppApi.token, QByteArray("kept too"));
}
