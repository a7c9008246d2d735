/*
 * Starts a node script with a JSON task and reads its answer from the last line it prints.
 * skipOrFailWhenMissing() must come before run(), as it finds the node program that run() starts.
 */
#include "phone_page_driver.h"

#include "run_task.h"
#include "stack_facts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace korvan::testing {

void PhonePageDriver::skipOrFailWhenMissing()
{
    m_node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString chromium = qEnvironmentVariable("KORVAN_CHROMIUM", QStringLiteral("/usr/bin/chromium"));
    const bool installed =
        QFile::exists(QFileInfo(m_script).dir().filePath(QStringLiteral("node_modules/puppeteer-core/package.json")));
    if (!m_node.isEmpty() && QFile::exists(chromium) && installed)
        return;
    const char *why = "the phone test needs node, chromium and tests/phone/install.sh";
    if (stackRequired())
        FAIL() << why;
    // Like FAIL(), this returns from this method only; the caller has to stop by itself.
    GTEST_SKIP() << why;
}

std::optional<QJsonObject> PhonePageDriver::run(const QJsonObject &task) const
{
    QProcess driver;
    driver.start(m_node, {m_script, QString::fromUtf8(QJsonDocument(task).toJson(QJsonDocument::Compact))});
    // Waiting with QProcess's own blocking call would stop the event loop the desktop side needs.
    const bool ended = waitUntil([&] { return driver.state() == QProcess::NotRunning; }, std::chrono::seconds(90));
    const QByteArray printed = driver.readAllStandardOutput();
    // Errors are joined in for the messages only, so they cannot be mistaken for the answer.
    const QByteArray said = printed + driver.readAllStandardError();
    EXPECT_TRUE(ended) << said.toStdString();
    EXPECT_EQ(driver.exitCode(), 0) << said.toStdString();
    if (!ended || driver.exitStatus() != QProcess::NormalExit || driver.exitCode() != 0)
        return std::nullopt;
    // "loading\n{"ok":true}\n" gives {"ok":true}. A last line that is no object fails the test and
    // returns an empty object, not nullopt.
    const QJsonDocument line = QJsonDocument::fromJson(printed.trimmed().split('\n').last());
    EXPECT_TRUE(line.isObject()) << said.toStdString();
    return line.object();
}

} // namespace korvan::testing
