// Prints what start-up costs: the program's time from start to its first frame and its resident
// memory once settled (median of several runs), then one signed-in session load through a counting
// relay: its duration, its number of backend requests and this process's resident memory after it.

#include "core/blocs/session/session_cubit.h"
#include "core/blocs/session/session_repositories.h"
#include "core/data/preferences_store.h"
#include "loopback_proxy.h"
#include "stack_support.h"
#include "startup_probe.h"

#include <supabase/client.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using namespace korvan;

constexpr int kRuns = 5;

QString stackDir()
{
    const QString fromEnvironment = qEnvironmentVariable("KORVAN_STACK_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(KORVAN_DEFAULT_STACK_DIR) : fromEnvironment;
}

template<typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? T{} : values[values.size() / 2];
}

void measureProgramStart()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVAN_STARTUP_REPORT"), QStringLiteral("1"));
    if (!environment.contains(QStringLiteral("KORVAN_ENV_FILE")))
        environment.insert(QStringLiteral("KORVAN_ENV_FILE"), QDir(stackDir()).filePath(QStringLiteral("app.env")));
    if (!environment.contains(QStringLiteral("DISPLAY")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    static const QRegularExpression report(QStringLiteral("first_frame_ms=(\\d+) resident_kb=(\\d+)"));
    std::vector<qint64> firstFrames;
    std::vector<qint64> residents;
    for (int run = 0; run < kRuns; ++run) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(KORVAN_HOST_BINARY), {});
        program.waitForFinished(30000);
        const auto match = report.match(QString::fromUtf8(program.readAllStandardError()));
        if (!match.hasMatch()) {
            std::printf("program start: no report (exit code %d)\n", program.exitCode());
            return;
        }
        firstFrames.push_back(match.captured(1).toLongLong());
        residents.push_back(match.captured(2).toLongLong());
    }
    std::printf("program start to first frame: %lld ms (median of %d)\n", static_cast<long long>(median(firstFrames)),
                kRuns);
    std::printf("program resident memory after start-up: %lld kB (median of %d)\n",
                static_cast<long long>(median(residents)), kRuns);
}

void measureSessionLoad()
{
    const std::optional<testing::StackFacts> facts = testing::reachableStack();
    if (!facts) {
        std::printf("session load: skipped, local stack not reachable\n");
        return;
    }
    testing::StackAdmin admin(*facts);
    const QString email = testing::uniqueEmail(QStringLiteral("bench"));
    const QString password = QStringLiteral("korvan-bench-1");
    const std::optional<QString> userId = admin.createUser(email, password);
    if (!userId) {
        std::printf("session load: skipped, the gateway has no authentication service yet\n");
        return;
    }
    const QString companyId =
        admin.insert(QStringLiteral("companies"), {{"user_id", *userId}, {"name", "Bench"}}).value("id").toString();
    for (const char *name : {"Milano", "Roma"})
        (void)admin.insert(QStringLiteral("stores"), {{"company_id", companyId}, {"name", name}, {"address", "Via 1"}});
    (void)admin.insert(QStringLiteral("staff_members"),
                       {{"company_id", companyId}, {"user_id", *userId}, {"name", "Bench"}, {"has_joined", true}});

    testing::LoopbackProxy proxy(facts->url);
    auto client = std::make_shared<supabase::Client>(proxy.url(), facts->publishableKey);
    QCoro::waitFor(client->initialize());
    (void)QCoro::waitFor(client->auth().signInWithPassword(email, password));
    QTemporaryDir dir;
    const int before = proxy.requestCount();
    QElapsedTimer elapsed;
    elapsed.start();
    SessionCubit session(client, SessionRepositories::over(client, [] { return std::optional<QString>(); }),
                         std::make_shared<PreferencesStore>(dir.filePath(QStringLiteral("preferences.json"))));
    testing::waitUntil([&session] { return session.state().status != SessionStatus::initial; });
    std::printf("session load: %lld ms, status %d, %d backend requests\n", static_cast<long long>(elapsed.elapsed()),
                static_cast<int>(session.state().status), proxy.requestCount() - before);
    std::printf("resident memory after the session load (this process): %ld kB\n", host::residentKilobytes());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    measureProgramStart();
    measureSessionLoad();
    return 0;
}
