// The shipped program itself, copied into a folder of its own with the stand-in application library as its data:
// what it sets up before the application starts is what the application's code then runs under.
#include "clone_paths.h"

#include <pictures/picture_limits.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvan::host {
namespace {

// The file tiles decode photos the stack refused to preview, with the stack's limit on libjpeg, which reads it from
// the environment each time it starts a picture.
TEST(KorvanProgram, LimitsTheJpegDecodersMemoryBeforeTheApplicationStarts)
{
    const QDir build(QString::fromUtf8(cloneBuildFolder()));
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("korvan"));
    ASSERT_TRUE(QFile::copy(build.filePath(QStringLiteral("host/korvan")), program));
    const QDir fakeData(build.filePath(QStringLiteral("host/fake_data")));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("data")));
    for (const QString &file : fakeData.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(fakeData.filePath(file), folder.filePath(QStringLiteral("data/") + file)));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("JPEGMEM"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(program, {QStringLiteral("--print-env=JPEGMEM")});
    ASSERT_TRUE(run.waitForFinished(30000)) << "a guard, not a measurement";
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().constData();
    EXPECT_EQ(run.readAllStandardOutput().trimmed(),
              "JPEGMEM=" + QByteArray::number(pictures::kJpegWorkingMegabytes) + 'M');
}

} // namespace
} // namespace korvan::host
