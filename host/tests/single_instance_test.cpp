#include "single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUuid>

#include <gtest/gtest.h>

namespace korvan::host {
namespace {

QString uniqueServerName()
{
    return QStringLiteral("korvan-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

TEST(SingleInstance, ASecondStartHandsItsLinkToTheFirst)
{
    const QString name = uniqueServerName();
    SingleInstance first(name);
    QStringList received;
    ASSERT_TRUE(first.listen([&received](const QString &link) { received << link; }));

    const SingleInstance second(name);
    EXPECT_TRUE(second.forwardToRunning(QStringLiteral("korvanapp://reset-password#access_token=a&refresh_token=r")));
    EXPECT_TRUE(second.forwardToRunning(QString()));
    const QDeadlineTimer deadline(5000);
    while (received.size() < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(received, (QStringList{QStringLiteral("korvanapp://reset-password#access_token=a&refresh_token=r"),
                                     QString()}));
}

TEST(SingleInstance, WithoutARunningProgramNothingIsForwarded)
{
    EXPECT_FALSE(SingleInstance(uniqueServerName()).forwardToRunning(QStringLiteral("korvanapp://x")));
}

TEST(SingleInstance, TheLinkIsTheFirstKorvanappArgumentAndTheNameIsPerInstallation)
{
    EXPECT_EQ(SingleInstance::linkArgument({QStringLiteral("--flag"), QStringLiteral("KORVANAPP://a"),
                                            QStringLiteral("korvanapp://b")}),
              QStringLiteral("KORVANAPP://a"));
    EXPECT_TRUE(SingleInstance::linkArgument({QStringLiteral("https://x")}).isEmpty());
    EXPECT_NE(SingleInstance::serverNameFor(QStringLiteral("/opt/a")), SingleInstance::serverNameFor(QStringLiteral("/opt/b")));
    EXPECT_EQ(SingleInstance::serverNameFor(QStringLiteral("/opt/a")), SingleInstance::serverNameFor(QStringLiteral("/opt/a")));
}

} // namespace
} // namespace korvan::host
