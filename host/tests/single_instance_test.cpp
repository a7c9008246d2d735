/*
 * Plays several program starts inside one process, each a SingleInstance on the same server name:
 * the first listens, the others hand over their link and stay silent. The remaining tests cover a
 * name left behind, the choice of the link argument, how server names differ by folder and
 * account, and the notice texts.
 */
#include "single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace korvan::host {
namespace {

// Twelve hex digits of a fresh UUID keep tests running side by side, or a korvan already open,
// from answering on each other's name.
QString uniqueServerName()
{
    return QStringLiteral("korvan-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Starts close behind one another, while the first is still building its window: the first keeps the
// name and every later start hands its link to it.
TEST(SingleInstance, StartsBackToBackLeaveOneProgramThatGetsEveryLink)
{
    const QString name = uniqueServerName();
    const QString link = QStringLiteral("korvanapp://reset-password#access_token=a&refresh_token=r");
    SingleInstance first(name);
    SingleInstance second(name);
    SingleInstance third(name);
    // The first start's own link is not expected in the handler's list below, which holds only
    // what other starts handed over.
    EXPECT_EQ(first.start(QStringLiteral("korvanapp://own")), SingleInstance::Start::listening);
    EXPECT_EQ(second.start(link), SingleInstance::Start::forwarded);
    // A start without a link is forwarded too, as an empty string, so the running program still
    // hears of it.
    EXPECT_EQ(third.start(QString()), SingleInstance::Start::forwarded);
    EXPECT_TRUE(first.isListening());
    EXPECT_FALSE(second.isListening());
    EXPECT_FALSE(third.isListening());

    QStringList received;
    // Set only after both links were sent: links handed over before there is a handler must still
    // reach it.
    first.setLinkHandler([&received](const QString &handed) { received << handed; });
    const QDeadlineTimer deadline(5000);
    // Stops at the second link or after 5 seconds, so a lost link fails the comparison below
    // instead of hanging the test.
    while (received.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(received, (QStringList{link, QString()}));
}

#ifdef Q_OS_UNIX
// A program that crashed leaves its socket behind; nobody answers on it, so the next start takes it over.
TEST(SingleInstance, ANameNobodyAnswersOnIsTakenOver)
{
    const QString name = uniqueServerName();
    // A plain file stands in for the dead socket: it occupies the path, but nothing accepts a
    // connection there.
    QFile left(QDir(QDir::tempPath()).filePath(name));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();

    SingleInstance instance(name);
    EXPECT_EQ(instance.start(QString()), SingleInstance::Start::listening);
    EXPECT_TRUE(instance.isListening());
}
#endif

TEST(SingleInstance, WithoutARunningProgramNothingIsForwarded)
{
    EXPECT_FALSE(SingleInstance(uniqueServerName()).forwardToRunning(QStringLiteral("korvanapp://x")));
}

TEST(SingleInstance, TheLinkIsTheFirstKorvanappArgumentAndTheNameIsPerInstallation)
{
    // The scheme is matched without regard to case, the first match wins over later ones, and it
    // comes back as typed.
    EXPECT_EQ(SingleInstance::linkArgument(
                  {QStringLiteral("--flag"), QStringLiteral("KORVANAPP://a"), QStringLiteral("korvanapp://b")}),
              QStringLiteral("KORVANAPP://a"));
    EXPECT_TRUE(SingleInstance::linkArgument({QStringLiteral("https://x")}).isEmpty());
    EXPECT_NE(SingleInstance::serverNameFor(QStringLiteral("/opt/a")),
              SingleInstance::serverNameFor(QStringLiteral("/opt/b")));
    // The same folder must give the same name each time, or a second start would not find the
    // first.
    EXPECT_EQ(SingleInstance::serverNameFor(QStringLiteral("/opt/a")),
              SingleInstance::serverNameFor(QStringLiteral("/opt/a")));
}

// Two accounts on one machine, one installation: each has its own program, whatever the environment says.
TEST(SingleInstance, TheNameBelongsToTheAccountNotToTheEnvironment)
{
    const QString folder = QStringLiteral("/opt/korvan");
    EXPECT_NE(SingleInstance::serverNameFor(folder, "uid:1000"), SingleInstance::serverNameFor(folder, "uid:1001"));

    const QByteArray user = qgetenv("USER");
    // The reference value, taken before the variables change; both later results must equal it.
    const QString withUser = SingleInstance::serverNameFor(folder);
    qunsetenv("USER");
    qunsetenv("USERNAME");
    EXPECT_EQ(SingleInstance::serverNameFor(folder), withUser);
    qputenv("USER", "someone-else");
    EXPECT_EQ(SingleInstance::serverNameFor(folder), withUser);
    qputenv("USER", user);
}

TEST(SingleInstance, ASecondStartSaysWhereItsLinkWent)
{
    // The notice does not repeat the link, whose fragment can carry an access token.
    EXPECT_EQ(SingleInstance::forwardedNotice(QStringLiteral("korvanapp://reset-password#access_token=a")),
              QStringLiteral("KORVAN è già aperto: il link è stato passato alla finestra in esecuzione."));
    EXPECT_EQ(SingleInstance::forwardedNotice(QString()),
              QStringLiteral("KORVAN è già aperto: la finestra in esecuzione è stata portata in primo piano."));
}

} // namespace
} // namespace korvan::host
