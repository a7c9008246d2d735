// Prints what start-up costs: the program's time from start to its first frame and its resident
// memory once settled (median of several runs), then one signed-in session load through a counting
// relay: its duration, its number of backend requests and this process's resident memory after it.

#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "features/onboarding/data/session_repositories.h"
#include "loopback_proxy.h"
#include "stack_testing.h"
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
        environment.insert(QStringLiteral("KORVAN_ENV_FILE"),
                           QDir(korvan::testing::stackDirectory()).filePath(QStringLiteral("app.env")));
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
    QString why;
    const std::optional<korvan::testing::StackFacts> facts = korvan::testing::findStack(&why);
    if (!facts) {
        std::printf("session load: skipped, %s\n", qPrintable(why));
        return;
    }
    // A shop owner with two stores, as the session loads them after sign-in.
    const korvan::testing::StackAdmin admin(*facts);
    const korvan::testing::TestTenant tenant = admin.createTenant(QStringLiteral("bench"));
    (void)admin.insert(QStringLiteral("stores"),
                       {{"company_id", tenant.companyId}, {"name", "Milano"}, {"address", "Via 1"}});

    korvan::testing::LoopbackProxy proxy(facts->baseUrl());
    const auto client = korvan::testing::signedInClient(*facts, tenant.user.email, tenant.user.password, proxy.url());
    QTemporaryDir dir;
    const int before = proxy.requestCount();
    QElapsedTimer elapsed;
    elapsed.start();
    SessionCubit session(client, SessionRepositories::over(client, [] { return std::optional<QString>(); }).loads(),
                         std::make_shared<PreferencesStore>(dir.filePath(QStringLiteral("preferences.json"))));
    korvan::testing::waitUntil([&session] { return session.state().status != SessionStatus::initial; });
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
