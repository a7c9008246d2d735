/*
 * Exercises the base layer the rest of the program stands on: state holders and their event
 * queues, the service registry, settings read from an env file, stored preferences, error
 * sentences, the configuration folder and the start address. The holder tests drive small
 * coroutines that wait on a timer, then close or delete the holder during that wait to see what a
 * late answer does. Counters and flags live outside the holders so they can still be read
 * afterwards. File tests work in temporary folders, and environment changes last for one scope.
 * Cases that differ only in data run as tables with named entries.
 */
#include "core/blocs/cubit.h"
#include "core/config/dot_env.h"
#include "core/data/app_exception.h"
#include "core/data/preferences_store.h"
#include "core/data/user_folders.h"
#include "core/di/service_locator.h"
#include "core/root/service_registry_init.h"
#include "core/root/start_address.h"

#include <supabase/exceptions.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <optional>
#include <vector>

#include "param_names.h"
#include "stack_testing.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace std::chrono_literals;

// The defaulted equality is what makes two states with the same value count as equal, so a
// repeated set() can be recognised.
struct CounterState
{
    int value = 0;
    bool operator==(const CounterState &) const = default;
};

// A holder whose late answer arrives after a timer, like a backend reply. Each answer it takes is counted
// outside it, where a test can still read the count once the holder is gone.
class CounterCubit final : public Cubit<CounterState>
{
public:
    // Without a counter the cubit still works; setLater() then skips the counting and only emits.
    explicit CounterCubit(int *taken = nullptr) : Cubit<CounterState>(CounterState{}), m_taken(taken) {}
    void set(int value) { emitState({value}); }
    QCoro::Task<> setLater(int value)
    {
        // Taken before the wait, while the holder surely exists. Once the coroutine resumes, this
        // guard is the only thing that may be asked whether the members can still be used.
        const HolderGuard alive = guard();
        // Copied into the coroutine so that nothing after the wait reads the pointer through the
        // holder.
        int *const taken = m_taken;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(1ms);
        co_await timer;
        // Must come before the count and emitState(), as both stand for work on a living holder. A
        // deleted holder ends here with the count unchanged.
        if (!alive)
            co_return;
        if (taken)
            ++*taken;
        emitState({value});
    }

private:
    int *m_taken = nullptr;
};

// Five calls give three notifications: 0 passes as the first emission, the second 0 is dropped, 1
// passes once, then 2.
TEST(StateHolder, DropsAStateEqualToTheCurrentOneExceptTheFirst)
{
    CounterCubit cubit;
    std::vector<int> seen;
    // The signal carries no value, so the slot reads the state back from the cubit. It is
    // connected before the first set(), otherwise the first emission would be missed.
    QObject::connect(&cubit, &StateHolder::changed, &cubit, [&seen, &cubit] { seen.push_back(cubit.state().value); });
    cubit.set(0); // equal to the initial state, but the very first emission
    cubit.set(0);
    cubit.set(1);
    cubit.set(1);
    cubit.set(2);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

// A QCoro task starts running when it is called, so setLater(5) is already waiting on its timer
// when close() comes. The task then runs to its end, yet the state stays 0 and no change is
// signalled.
TEST(StateHolder, AClosedHolderIgnoresLateResults)
{
    CounterCubit cubit;
    int changes = 0;
    QObject::connect(&cubit, &StateHolder::changed, &cubit, [&changes] { ++changes; });
    QCoro::Task<> pending = cubit.setLater(5);
    cubit.close();
    testing::runTask(std::move(pending));
    EXPECT_TRUE(cubit.isClosed());
    EXPECT_EQ(cubit.state().value, 0);
    EXPECT_EQ(changes, 0);
}

TEST(StateHolder, ADestroyedHolderIsNotTouchedByItsCoroutine)
{
    int taken = 0;
    // Allocated by hand so the test can choose the moment of destruction, between the start of the
    // wait and its end.
    auto *cubit = new CounterCubit(&taken);
    QCoro::Task<> pending = cubit->setLater(5);
    delete cubit;
    testing::runTask(std::move(pending));
    EXPECT_EQ(taken, 0);

    // The counterpart with a living holder: the count rises to 1, which shows that the 0 above
    // came from the guard and not from a counter that never moves.
    CounterCubit open(&taken);
    testing::runTask(open.setLater(5));
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(open.state().value, 5);
}

struct Log
{
    QStringList lines;
    bool operator==(const Log &) const = default;
};

// Events are handled one after the other, even when a handler waits.
class SlowBloc final : public Bloc<Log, int>
{
public:
    SlowBloc() : Bloc<Log, int>(Log{}) {}

protected:
    // Writes one line before the wait and one after it, so the log shows whether another event
    // slipped in between. The event's number is also its waiting time in milliseconds.
    QCoro::Task<> onEvent(int event) override
    {
        const HolderGuard alive = guard();
        Log next = state();
        next.lines.append(QStringLiteral("start %1").arg(event));
        emitState(next);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(std::chrono::milliseconds(event));
        co_await timer;
        if (!alive)
            co_return;
        // Reads the state afresh after the wait, since the copy made before it could be out of
        // date and emitting that would lose lines added meanwhile.
        next = state();
        next.lines.append(QStringLiteral("end %1").arg(event));
        emitState(next);
    }
};

// The longer event goes first on purpose. Handled side by side, event 1 would start and probably
// end within the 5 ms wait of event 5; in a queue its first line can only follow "end 5".
TEST(Bloc, HandlesEventsInOrderOneAtATime)
{
    SlowBloc bloc;
    bloc.add(5);
    bloc.add(1);
    QCoreApplication::processEvents();
    // Each event adds two lines, so four lines mean both are finished. Waiting for more events
    // lets the timers fire without a busy loop.
    while (bloc.state().lines.size() < 4)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(bloc.state().lines, QStringList({"start 5", "end 5", "start 1", "end 1"}));
}

// A handler that throws must not hold back the events after it.
class FlakyBloc final : public Bloc<Log, int>
{
public:
    FlakyBloc() : Bloc<Log, int>(Log{}) {}

protected:
    // The co_return at the end makes this a coroutine, so the exception is stored in the returned
    // task instead of leaving the call itself.
    QCoro::Task<> onEvent(int event) override
    {
        if (event < 0)
            throw std::runtime_error("guasto");
        Log next = state();
        next.lines.append(QString::number(event));
        emitState(next);
        co_return;
    }
};

// Neither handler waits, so both events are through by the time add() returns and no event loop is
// needed before the check.
TEST(Bloc, AFailingHandlerDoesNotStallTheQueue)
{
    FlakyBloc bloc;
    bloc.add(-1);
    bloc.add(2);
    EXPECT_EQ(bloc.state().lines, QStringList({"2"}));
}

// A handler that fails only after a wait, counting the failures it is told of.
class LateFailingBloc final : public Bloc<Log, int>
{
public:
    // Both counters are shared with the test, which keeps them alive after the bloc is deleted.
    LateFailingBloc(std::shared_ptr<int> reported, std::shared_ptr<bool> thrown)
        : Bloc<Log, int>(Log{}), m_reported(std::move(reported)), m_thrown(std::move(thrown))
    {
    }

protected:
    QCoro::Task<> onEvent(int) override
    {
        // A copy held by the coroutine itself, because m_thrown is gone with the bloc when the
        // timer fires.
        const std::shared_ptr<bool> thrown = m_thrown;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(std::chrono::milliseconds(1));
        co_await timer;
        *thrown = true;
        throw std::runtime_error("guasto");
    }
    void handlerFailed(const std::exception &) override { ++*m_reported; }

private:
    std::shared_ptr<int> m_reported;
    std::shared_ptr<bool> m_thrown;
};

// The bloc is deleted while its handler waits. The loop ends once the handler has resumed and
// thrown; a count still at 0 then means handlerFailed() was not called on the deleted object.
TEST(Bloc, AHandlerFailingAfterTheHolderIsGoneDoesNotCallIntoIt)
{
    auto reported = std::make_shared<int>(0);
    auto thrown = std::make_shared<bool>(false);
    auto *bloc = new LateFailingBloc(reported, thrown);
    bloc->add(1);
    delete bloc;
    while (!*thrown)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(*reported, 0);
}

// The serial is the build count at creation, so it tells one built instance from another.
struct Service
{
    int serial;
};

// The shared count tracks every build: the lazy singleton takes 1 at its first request and gives
// the same pointer at the second, then two factory requests take 2 and 3.
TEST(ServiceLocator, SingletonLazySingletonAndFactory)
{
    ServiceLocator registry;
    int built = 0;
    registry.registerSingleton<int>(std::make_shared<int>(7));
    registry.registerLazySingleton<Service>([&built] { return std::make_shared<Service>(Service{++built}); });
    registry.registerFactory<QString>([&built] { return std::make_shared<QString>(QString::number(++built)); });

    EXPECT_EQ(*registry.get<int>(), 7);
    EXPECT_EQ(built, 0); // the lazy singleton waits for its first request
    const auto first = registry.get<Service>();
    EXPECT_EQ(registry.get<Service>(), first);
    EXPECT_NE(registry.get<QString>(), registry.get<QString>());
    EXPECT_EQ(built, 3);
    EXPECT_TRUE(registry.isRegistered<QString>());
    EXPECT_FALSE(registry.isRegistered<double>());
    EXPECT_THROW((void)registry.get<double>(), ServiceNotRegistered);

    // The registry forgets its entries, but the pointer held in first shares ownership, so its
    // service can still be read.
    registry.reset();
    EXPECT_FALSE(registry.isRegistered<int>());
    EXPECT_EQ(first->serial, 1); // forgetting does not dispose what callers still hold
}

struct EnvCase
{
    const char *name;
    const char *text;
    BackendConfig expected;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of its
// raw bytes.
void PrintTo(const EnvCase &c, std::ostream *os)
{
    *os << c.name;
}

class EnvDefaults : public ::testing::TestWithParam<EnvCase>
{};

// Each case loads its text into a fresh DotEnv, so no key carries over from one case to the next.
TEST_P(EnvDefaults, EachMissingOrBlankKeyFallsBackOnItsOwn)
{
    DotEnv env;
    env.loadFromText(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(resolveBackendConfig(env), GetParam().expected);
}

// Expected fallbacks are taken from buildDefaults() instead of being written out, so the cases
// hold whatever defaults the build carries.
const BackendConfig kDefaults = buildDefaults();

// A value of blanks counts as missing: with the URL blank and the key "k", only the URL falls
// back. Blanks around a value are cut, as are surrounding quotes and a leading "export".
INSTANTIATE_TEST_SUITE_P(
    Files, EnvDefaults,
    ::testing::Values(
        EnvCase{"both given", "SUPABASE_URL=http://x\nSUPABASE_PUBLISHABLE_KEY=k", {"http://x", "k"}},
        EnvCase{"blank url", "SUPABASE_URL=   \nSUPABASE_PUBLISHABLE_KEY=k", {kDefaults.url, "k"}},
        EnvCase{"padded url without key", "SUPABASE_URL= http://y \n", {"http://y", kDefaults.publishableKey}},
        EnvCase{"only a comment", "# nothing here\n", {kDefaults.url, kDefaults.publishableKey}},
        EnvCase{"quoted and exported",
                "SUPABASE_URL=\"http://q\"\nexport SUPABASE_PUBLISHABLE_KEY='sb'",
                {"http://q", "sb"}}),
    testing::CaseName());

TEST(DotEnv, AMissingOrEmptyFileIsAFailureAndReadingAfterItIsToo)
{
    QTemporaryDir dir;
    DotEnv env;
    EXPECT_THROW(env.load(dir.filePath(".env")), DotEnvError);
    QFile empty(dir.filePath("empty.env"));
    // Stops the test if the file cannot be created, since load() would then fail for a missing
    // file and the empty one would go unchecked.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_THROW(env.load(empty.fileName()), DotEnvError);
    EXPECT_FALSE(env.isInitialized());
    EXPECT_THROW((void)env.value("SUPABASE_URL"), DotEnvError);
}

// The "nested" folder does not exist beforehand, so the store has to create it. The first store is
// gone before the second opens, so the values read back come from the file. Asking for a text as a
// bool gives nothing rather than a conversion.
TEST(PreferencesStore, KeepsValuesAcrossInstancesAndTypes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nested/preferences.json");
    {
        PreferencesStore store(path);
        EXPECT_EQ(store.getString("last_selected_store_id"), std::nullopt);
        store.setString("last_selected_store_id", "s1");
        store.setBool("isSingleUserMode", true);
        store.setString("gone", "x");
        store.remove("gone");
    }
    const PreferencesStore reopened(path);
    EXPECT_EQ(reopened.getString("last_selected_store_id"), "s1");
    EXPECT_EQ(reopened.getBool("isSingleUserMode"), true);
    EXPECT_EQ(reopened.getBool("last_selected_store_id"), std::nullopt);
    EXPECT_EQ(reopened.getString("gone"), std::nullopt);
}

// A plain file stands where the folder should be, so the write cannot succeed whatever rights the
// account has. The refused value must not linger in memory either.
TEST(PreferencesStore, AFailedWriteKeepsTheOldValue)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferencesStore store(dir.filePath("file/preferences.json")); // its folder is a file
    EXPECT_THROW(store.setString("k", "v"), PreferencesWriteError);
    EXPECT_EQ(store.getString("k"), std::nullopt);
}

// Which failures get the sentence: no answer and server faults of every service; a refusal and a write
// of unknown outcome keep their own words, the program's own failures their prefix, and anything that is
// not even an exception gets a text too.
TEST(ErrorText, SentencesForConnectionFailuresOnly)
{
    using namespace Qt::Literals::StringLiterals;
    // Held as exception pointers because the cases share no base type; the last one is a plain
    // int. Status alone does not decide: 503 without a code gets the server sentence, while 502
    // with code 08007 keeps its own message.
    const std::vector<std::pair<std::exception_ptr, QString>> cases{
        {std::make_exception_ptr(supabase::NetworkException(u"Network error reaching http://h:1/x"_s, false)),
         kServerUnreachableText},
        {std::make_exception_ptr(supabase::NetworkException(u"No answer from http://h:1/x"_s, true)),
         kServerTimeoutText},
        {std::make_exception_ptr(supabase::PostgrestException(u"boom"_s, {}, {}, {}, 503)), kServerFaultText},
        {std::make_exception_ptr(supabase::AuthException(u"Internal Server Error"_s, u"unexpected_failure"_s, 500)),
         kServerFaultText},
        {std::make_exception_ptr(supabase::StorageException(u"boom"_s, u"500"_s, {}, 500)), kServerFaultText},
        {std::make_exception_ptr(supabase::FunctionException(u"boom"_s, 502, {}, {})), kServerFaultText},
        {std::make_exception_ptr(supabase::PostgrestException(u"duplicate key"_s, u"23505"_s, {}, {}, 409)),
         u"duplicate key"_s},
        // A write that may have been stored after all: its own words say to check before trying again.
        {std::make_exception_ptr(
             supabase::PostgrestException(u"Controlla prima di riprovare."_s, u"08007"_s, {}, {}, 502)),
         u"Controlla prima di riprovare."_s},
        {std::make_exception_ptr(supabase::FunctionException(u"Troppe richieste"_s, 429, {}, {})),
         u"Troppe richieste"_s},
        {std::make_exception_ptr(AppException(u"Errore salvataggio"_s)), u"Exception: Errore salvataggio"_s},
        {std::make_exception_ptr(42), u"Errore sconosciuto"_s},
    };
    for (const auto &[error, expected] : cases)
        EXPECT_EQ(errorText(error), expected);
}

// Sets environment variables for one scope and puts the old values back after it.
class ScopedEnvironment
{
public:
    // An empty optional means the variable is to be absent during the scope. List each name once,
    // as a repeated one would save its own override as the old value.
    ScopedEnvironment(std::initializer_list<std::pair<const char *, std::optional<QByteArray>>> values)
    {
        for (const auto &[name, value] : values) {
            // Saved before it is overwritten. Whether it was set is recorded apart from its value,
            // so an absent variable is removed again later and not left behind empty.
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            set(name, value);
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto &[name, value] : m_saved)
            set(name, value);
    }

private:
    static void set(const char *name, const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};

// The preferences and the saved sign-in belong to the account that runs the program: the desktop's
// configuration folder when there is one, else the account's home folder, never what USER claims.
TEST(UserFolders, TheConfigurationFolderIsTheAccountsOwn)
{
    QTemporaryDir dir;
    {
        const ScopedEnvironment env{{"XDG_CONFIG_HOME", dir.path().toUtf8()}, {"USER", std::nullopt}};
        EXPECT_EQ(korvanConfigFolder(), dir.filePath("korvan"));
        EXPECT_EQ(PreferencesStore::defaultFilePath(), dir.filePath("korvan/preferences.json"));
    }
    {
        // With no XDG folder the path is built from HOME, and USER naming another account changes
        // nothing.
        const ScopedEnvironment env{
            {"XDG_CONFIG_HOME", std::nullopt}, {"HOME", dir.path().toUtf8()}, {"USER", "another"}};
        EXPECT_EQ(korvanConfigFolder(), dir.filePath(".config/korvan"));
    }
#ifdef Q_OS_UNIX
    {
        // With all three absent the exact path depends on the account running the test, so only
        // its ending is checked, and that some home folder stands before it.
        const ScopedEnvironment env{{"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}, {"USER", std::nullopt}};
        const QString folder = korvanConfigFolder();
        EXPECT_TRUE(folder.endsWith("/.config/korvan")) << folder.toStdString();
        EXPECT_NE(folder, "/.config/korvan"); // the folder Qt would share between every account without HOME
    }
#endif
}

// The DotEnv passed in was never loaded. init() is a coroutine, so its failure shows only when
// runTask() runs the task and passes the exception on.
TEST(Init, RefusesToStartWithoutALoadedEnvFile)
{
    EXPECT_THROW(testing::runTask(init(DotEnv{})), DotEnvError);
}

// An empty optional as fragment means the start address must keep none, which differs from keeping
// an empty text.
struct AddressCase
{
    const char *name;
    const char *address;
    std::optional<QString> fragment;
};

void PrintTo(const AddressCase &c, std::ostream *os)
{
    *os << c.name;
}

class StartAddresses : public ::testing::TestWithParam<AddressCase>
{};

TEST_P(StartAddresses, KeepOnlyAPasswordLinksWholeFragment)
{
    EXPECT_EQ(StartAddress::from(QUrl(QString::fromLatin1(GetParam().address))).initialUrlFragment,
              GetParam().fragment);
}

// Having a fragment is not enough: "#/login" is a route and is dropped, while the one with
// type=recovery is kept complete, tokens included and without the leading "#".
INSTANTIATE_TEST_SUITE_P(Addresses, StartAddresses,
                         ::testing::Values(AddressCase{"no address", "", std::nullopt},
                                           AddressCase{"bare address", "https://app.korvan.it/", std::nullopt},
                                           AddressCase{"route fragment", "https://app.korvan.it/#/login", std::nullopt},
                                           AddressCase{
                                               "password link",
                                               "https://app.korvan.it/#type=recovery&access_token=abc&refresh_token=r",
                                               QStringLiteral("type=recovery&access_token=abc&refresh_token=r")}),
                         testing::CaseName());

} // namespace
} // namespace korvan
