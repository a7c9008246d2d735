/*
 * Checks three small helpers: the debouncer, the Italian formatting functions and the localised
 * texts. Most debouncer tests share a ManualClock with the object under test, so time moves only
 * through advance() and the limits can be tested to the millisecond; one test uses real Qt timers
 * instead. The localisation tests cover both the texts and their lookup through the QObject parent
 * chain.
 */
#include "core/time/manual_clock.h"
#include "core/utils/debouncer.h"
#include "core/utils/italian_format.h"
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace std::chrono_literals;

// Each run() replaces the waiting action and restarts the delay. Action 1 would be due at 300 ms,
// but action 2 arrives at 200 ms and moves the deadline to 500 ms: at 499 ms nothing has run, at
// 500 ms only action 2 does.
TEST(DebouncerTest, RunsOnlyTheLastActionOfABurstOnceTheDelayIsQuiet)
{
    const auto clock = std::make_shared<ManualClock>();
    Debouncer debouncer(300ms, clock);
    std::vector<int> ran;
    debouncer.run([&ran] { ran.push_back(1); });
    clock->advance(200ms);
    debouncer.run([&ran] { ran.push_back(2); });
    clock->advance(299ms);
    EXPECT_TRUE(ran.empty()) << "the second action restarted the wait";
    EXPECT_TRUE(debouncer.isPending());
    clock->advance(1ms);
    EXPECT_EQ(ran, std::vector<int>{2});
    EXPECT_FALSE(debouncer.isPending());
}

// The inner run() is called while the first action is executing, so the debouncer must not clear
// the new action when the old one returns. Action 1 runs at 100 ms, and action 2 waits a full
// delay of its own until 200 ms.
TEST(DebouncerTest, AnActionMayScheduleTheNextOneOnTheSameDebouncer)
{
    const auto clock = std::make_shared<ManualClock>();
    Debouncer debouncer(100ms, clock);
    std::vector<int> ran;
    debouncer.run([&] {
        ran.push_back(1);
        debouncer.run([&ran] { ran.push_back(2); });
    });
    clock->advance(100ms);
    EXPECT_EQ(ran, std::vector<int>{1});
    clock->advance(100ms);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(DebouncerTest, DisposeAndDestructionDropThePendingAction)
{
    const auto clock = std::make_shared<ManualClock>();
    bool ran = false;
    {
        Debouncer debouncer(100ms, clock);
        debouncer.run([&ran] { ran = true; });
        debouncer.dispose();
        EXPECT_FALSE(debouncer.isPending());
        // A run() after dispose() is ignored, so late callers cannot bring the debouncer back to
        // life.
        debouncer.run([&ran] { ran = true; });
    }
    clock->advance(1s);
    EXPECT_FALSE(ran);
    // Nothing may stay registered with the clock, which outlives the debouncer here.
    EXPECT_EQ(clock->pendingCount(), 0);
}

TEST(DebouncerTest, RunsOnQtTimersWithTheSystemClock)
{
    Debouncer debouncer(0ms);
    bool ran = false;
    debouncer.run([&ran] { ran = true; });
    // Bounded only so that a broken debouncer fails the test instead of hanging it.
    const QDeadlineTimer deadline(5000);
    // Qt timers fire only while events are processed, so even a delay of 0 ms needs this loop.
    while (debouncer.isPending() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(ran);
}

// Amounts get two decimals, dots between thousands and a no-break space before the euro sign, so
// an ordinary space would not match. -1234567.891 becomes -1.234.567,89.
TEST(ItalianFormatTest, FormatsEuroDatesAndMonths)
{
    EXPECT_EQ(formatEuro(1234.5), QStringLiteral("1.234,50\u00A0€"));
    EXPECT_EQ(formatEuro(70), QStringLiteral("70,00\u00A0€"));
    EXPECT_EQ(formatEuro(-1234567.891), QStringLiteral("-1.234.567,89\u00A0€"));
    EXPECT_EQ(formatDate(QDate(2025, 3, 7)), QStringLiteral("07/03/2025"));
    EXPECT_EQ(formatDateTime(QDateTime(QDate(2025, 3, 7), QTime(9, 5))), QStringLiteral("07/03/2025 09:05"));
    EXPECT_EQ(formatMonthYear(QDate(2025, 3, 1)), QStringLiteral("Marzo 2025"));
}

TEST(AppLocalizationsTest, ItalianTextsWithParameters)
{
    const AppLocalizationsIt texts;
    EXPECT_EQ(texts.commonError("timeout"), QStringLiteral("Si è verificato un errore: timeout"));
    EXPECT_EQ(texts.authCubitResetPasswordEmailSentTo("a@b.it"),
              QStringLiteral("Email per reset password inviata a a@b.it!"));
    // A parameter that itself contains "%2" must come out unchanged and not be taken for a
    // placeholder.
    EXPECT_EQ(texts.homeWelcomeBack("Anna %2"), QStringLiteral("Bentornato, Anna %2! 👋"));
    EXPECT_EQ(texts.texts().authCubitCheckEmailToConfirmAccount,
              QStringLiteral("Controlla la tua email per confermare l'account!"));
}

// The lookup climbs from an object through its parents: once texts are installed on root, child
// finds that very instance, while outside, which has no parent, still gets null. Where of() gives
// null, l10n() throws.
TEST(AppLocalizationsTest, FoundOnlyWhereInstalled)
{
    QObject root;
    QObject child(&root);
    QObject outside;
    EXPECT_EQ(AppLocalizations::of(&child), nullptr);
    EXPECT_THROW((void)l10n(&child), std::logic_error);

    const AppLocalizations &installed = installAppLocalizations(root);

    EXPECT_EQ(AppLocalizations::of(&child), &installed);
    EXPECT_EQ(&l10n(&child), &installed);
    EXPECT_EQ(AppLocalizations::of(&outside), nullptr);
    // Support depends on the language and not the territory: Swiss Italian is accepted, while
    // loading English throws.
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale(QLocale::Italian, QLocale::Switzerland)));
    EXPECT_THROW((void)AppLocalizationsDelegate::load(QLocale(QLocale::English)), std::logic_error);
}

} // namespace
} // namespace korvan
