/*
 * Runs real HostWindow objects on the fake data folder of the build, from creation through the
 * first frame to closing. The QApplication built in main serves all these tests, and each test
 * makes its own window and turns the event loop itself where it has to wait.
 */
#include "clone_paths.h"
#include "engine_project.h"
#include "host_window.h"
#include "plugins/plugins.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace korvan::host {
namespace {

EngineProject fakeProject(std::vector<std::string> arguments)
{
    EngineProject project = EngineProject::onDataFolder(
        QDir(QString::fromUtf8(cloneBuildFolder())).filePath(QStringLiteral("host/fake_data")));
    project.entryArguments = std::move(arguments);
    return project;
}

TEST(HostWindow, StaysHiddenUntilTheFirstFrameThenShowsTheApplication)
{
    HostWindow window(fakeProject({"uno", "due parole"}));
    ASSERT_TRUE(window.createTopLevelWindow(QStringLiteral("korvan"), QPoint(10, 10), QSize(1280, 720)));
    EXPECT_FALSE(window.isVisible());
    // Turns the event loop until the window shows itself or the wait's default timeout passes; the
    // test never calls show().
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.isVisible(); }));
    const auto *label = window.findChild<QLabel *>(QStringLiteral("fakeAppLabel"));
    ASSERT_NE(label, nullptr);
    // The label joins the entry arguments with "|", so the blank inside "due parole" shows that it
    // arrived as one argument.
    EXPECT_EQ(label->text(), QStringLiteral("uno|due parole"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("korvan"));
}

TEST(HostWindow, RegistersTheSixPluginsInOrder)
{
    HostWindow window(fakeProject({}));
    ASSERT_TRUE(window.createTopLevelWindow(QStringLiteral("korvan"), QPoint(10, 10), QSize(1280, 720)));
    QStringList names;
    // A QObject lists its children in the order they were added, so the names come out in the
    // order of registration.
    for (const QObject *plugin : window.engine()->plugins()->children())
        names.append(plugin->objectName());
    EXPECT_EQ(names, QStringList({"app_links", "file_selector", "firebase_core", "permission_handler", "printing",
                                  "url_launcher"}));
}

TEST(HostWindow, FailsWithoutTheApplicationLibrary)
{
    HostWindow window(EngineProject::onDataFolder(QStringLiteral("/nonexistent/data")));
    EXPECT_FALSE(window.createTopLevelWindow(QStringLiteral("korvan"), QPoint(10, 10), QSize(1280, 720)));
    EXPECT_FALSE(window.isVisible());
}

TEST(HostWindow, ClosingWithTheFlagEndsTheEventLoop)
{
    HostWindow window(fakeProject({}));
    ASSERT_TRUE(window.createTopLevelWindow(QStringLiteral("korvan"), QPoint(10, 10), QSize(1280, 720)));
    window.setQuitWhenClosed(true);
    QSignalSpy quit(qApp, &QCoreApplication::aboutToQuit);
    // Fires only once exec() below is running: a quit requested before the loop starts would not
    // end it.
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(2); }); // a guard, not a measurement
    // The guard leaves with 2, so 0 means that closing the window ended the loop.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(window.engine(), nullptr);
}

} // namespace
} // namespace korvan::host

int main(int argc, char **argv)
{
    // Test discovery runs the program without the tests' environment: no display may be there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is built, so the variable must be set before
    // it.
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
