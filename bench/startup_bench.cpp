// Prints what start-up costs, signed in against the local stack: the program (its test build) and a bare Qt
// Widgets window are each started as a child process, alternately, several times; for each, the time from
// the process's start to its first painted frame and its resident memory once settled (for the program:
// once its signed-in home, which needs the session loaded, was painted; the time to that home is printed too,
// and a start that never shows it fails the bench). Their medians, and the program's over the bare window's as RATIO lines named by the
// platform (offscreen or xcb) they ran on. Then one signed-in session load through a counting relay: its
// duration and its number of backend requests. With KORVAN_STARTUP_PROFILER set, it only starts the program
// once under that command.

#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "features/onboarding/data/session_repositories.h"
#include "loopback_proxy.h"
#include "stack_testing.h"
#include "startup_probe.h"

#include <supabase/auth.h>
#include <supabase/client.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

using namespace korvan;

constexpr int kRuns = 5;

template<typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? T{} : values[values.size() / 2];
}

struct Start
{
    double firstFrameMs = 0;
    // To the page that shows the start done: the program's signed-in home, the bare window's first frame.
    double readyMs = 0;
    long residentKb = 0;
};

// Starts the program, waits for its report; nothing when it gave none or never got ready, since its memory
// would then be that of a start that did not load its session.
std::optional<Start> startOnce(const QString &binary, const QProcessEnvironment &environment)
{
    static const QRegularExpression report(
        QStringLiteral("first_frame_at_us=(\\d+) first_frame_ms=\\d+ ready_at_us=(\\d+) resident_kb=(\\d+)"));
    QProcess program;
    program.setProcessEnvironment(environment);
    const qint64 startedAtUs = host::monotonicMicroseconds();
    program.start(binary, {});
    program.waitForFinished(30000);
    const QString name = QFileInfo(binary).fileName();
    const auto match = report.match(QString::fromUtf8(program.readAllStandardError()));
    if (!match.hasMatch()) {
        std::printf("%s: no report (exit code %d)\n", qPrintable(name), program.exitCode());
        return std::nullopt;
    }
    const qint64 readyAtUs = match.captured(2).toLongLong();
    if (readyAtUs == 0) {
        std::printf("%s: never showed its signed-in home (its session did not load)\n", qPrintable(name));
        return std::nullopt;
    }
    const auto since = [startedAtUs](qint64 atUs) { return double(atUs - startedAtUs) / 1000.0; };
    return Start{since(match.captured(1).toLongLong()), since(readyAtUs), match.captured(3).toLong()};
}

// The program's saved sign-in in a configuration folder of its own, as a user who signed in before finds it.
QProcessEnvironment signedInEnvironment(const korvan::testing::StackFacts &facts, const QTemporaryDir &home)
{
    const korvan::testing::StackAdmin admin(facts);
    const korvan::testing::TestTenant tenant = admin.createTenant(QStringLiteral("startbench"));
    supabase::Client client(facts.baseUrl(), QString::fromUtf8(facts.publishableKey));
    const supabase::Session session =
        korvan::testing::runTask(client.auth().signInWithPassword(tenant.user.email, tenant.user.password));
    const QString config = home.filePath(QStringLiteral("config"));
    QDir().mkpath(config + QStringLiteral("/korvan"));
    supabase::auth::saveSession(config + QStringLiteral("/korvan/auth_session.json"), session);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVAN_STARTUP_REPORT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("KORVAN_ENV_FILE"), QDir(facts.dir).filePath(QStringLiteral("app.env")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
    return environment;
}

bool measureProgramStart(const korvan::testing::StackFacts &facts)
{
    QTemporaryDir home;
    const QProcessEnvironment environment = signedInEnvironment(facts, home);
    std::vector<double> programFrames, bareFrames, programHomes;
    std::vector<long> programResidents, bareResidents;
    for (int run = 0; run < kRuns; ++run) {
        // Each run starts with the other one, so a drift of the machine's load favours neither.
        for (const bool program : run % 2 == 0 ? std::vector{true, false} : std::vector{false, true}) {
            const auto start =
                startOnce(QString::fromUtf8(program ? KORVAN_HOST_BINARY : KORVAN_BARE_WINDOW_BINARY), environment);
            if (!start)
                return false;
            (program ? programFrames : bareFrames).push_back(start->firstFrameMs);
            if (program)
                programHomes.push_back(start->readyMs);
            (program ? programResidents : bareResidents).push_back(start->residentKb);
        }
    }
    const QString platform = QGuiApplication::platformName();
    const double frame = median(programFrames), bareFrame = median(bareFrames);
    const long resident = median(programResidents), bareResident = median(bareResidents);
    std::printf("on %s, median of %d starts each, signed in:\n", qPrintable(platform), kRuns);
    std::printf("  process start to first painted frame: program %.1f ms (to its signed-in home %.1f ms), bare "
                "window %.1f ms\n",
                frame, median(programHomes), bareFrame);
    std::printf("  resident memory once settled: program %ld kB, bare window %ld kB\n", resident, bareResident);
    std::printf("RATIO startup_first_frame_%s %.2f goal <=2\n", qPrintable(platform), frame / bareFrame);
    std::printf("RATIO startup_resident_%s %.2f goal <=1.6\n", qPrintable(platform),
                double(resident) / double(bareResident));
    return true;
}

// Starts the program once, signed in as in the measured starts, under a profiler's command line (for example
// "valgrind --tool=callgrind"), and leaves what the profiler writes; nothing is timed.
bool profileProgramStart(const korvan::testing::StackFacts &facts, const QString &profiler)
{
    QTemporaryDir home;
    QStringList command = QProcess::splitCommand(profiler);
    command.append(QString::fromUtf8(KORVAN_HOST_BINARY));
    QProcess program;
    program.setProcessEnvironment(signedInEnvironment(facts, home));
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(command.takeFirst(), command);
    return program.waitForFinished(-1) && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

void measureSessionLoad(const korvan::testing::StackFacts &facts)
{
    // A shop owner with two stores, as the session loads them after sign-in.
    const korvan::testing::StackAdmin admin(facts);
    const korvan::testing::TestTenant tenant = admin.createTenant(QStringLiteral("bench"));
    (void)admin.insert(QStringLiteral("stores"),
                       {{"company_id", tenant.companyId}, {"name", "Milano"}, {"address", "Via 1"}});

    korvan::testing::LoopbackProxy proxy(facts.baseUrl());
    const auto client = korvan::testing::signedInClient(facts, tenant.user.email, tenant.user.password, proxy.url());
    QTemporaryDir dir;
    const int before = proxy.requestCount();
    QElapsedTimer elapsed;
    elapsed.start();
    SessionCubit session(client, SessionRepositories::over(client, [] { return std::optional<QString>(); }).loads(),
                         std::make_shared<PreferencesStore>(dir.filePath(QStringLiteral("preferences.json"))));
    korvan::testing::waitUntil([&session] { return session.state().status != SessionStatus::initial; });
    std::printf("session load: %lld ms, status %d, %d backend requests\n", static_cast<long long>(elapsed.elapsed()),
                static_cast<int>(session.state().status), proxy.requestCount() - before);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QString why;
    const std::optional<korvan::testing::StackFacts> facts = korvan::testing::findStack(&why);
    if (!facts) {
        std::printf("korvan_startup_bench: skipped, %s\n", qPrintable(why));
        return 0;
    }
    const QString profiler = qEnvironmentVariable("KORVAN_STARTUP_PROFILER");
    if (!profiler.isEmpty())
        return profileProgramStart(*facts, profiler) ? 0 : 1;
    const bool started = measureProgramStart(*facts);
    measureSessionLoad(*facts);
    return started ? 0 : 1;
}
