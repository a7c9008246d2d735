#include "core/utils/debouncer.h"
#include "core/utils/italian_format.h"
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace korvan {
namespace {

void runUntilIdle(const Debouncer &debouncer)
{
    // Bounded only so that a broken debouncer fails the test instead of hanging it.
    const QDeadlineTimer deadline(5000);
    while (debouncer.isPending() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

TEST(DebouncerTest, RunsOnlyTheLastActionOfABurst)
{
    Debouncer debouncer(0);
    std::vector<int> ran;
    debouncer.run([&ran] { ran.push_back(1); });
    debouncer.run([&ran] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());
    runUntilIdle(debouncer);
    EXPECT_EQ(ran, std::vector<int>{2});
}

TEST(DebouncerTest, DisposeDropsThePendingAction)
{
    Debouncer debouncer(0);
    bool ran = false;
    debouncer.run([&ran] { ran = true; });
    debouncer.dispose();
    QCoreApplication::processEvents();
    EXPECT_FALSE(debouncer.isPending());
    EXPECT_FALSE(ran);
}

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
    EXPECT_EQ(texts.homeWelcomeBack("Anna %2"), QStringLiteral("Bentornato, Anna %2! 👋"));
    EXPECT_EQ(texts.texts().authCubitCheckEmailToConfirmAccount,
              QStringLiteral("Controlla la tua email per confermare l'account!"));
}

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
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale(QLocale::Italian, QLocale::Switzerland)));
    EXPECT_THROW((void)AppLocalizationsDelegate::load(QLocale(QLocale::English)), std::logic_error);
}

} // namespace
} // namespace korvan
