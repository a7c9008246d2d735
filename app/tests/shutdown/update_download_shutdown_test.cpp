#include "canned_http_server.h"
#include "core/update/auto_update_service.h"
#include "process_threads.h"
#include "self_signed_tls.h"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::CannedHttpServer;

// A program closed while the update overlay is still downloading: the download's coroutine is never
// resumed, yet the network thread it started must end with the application, or the program can crash on
// its way out.
TEST(UpdateDownloadShutdown, TheDownloadsNetworkThreadEndsWithTheApplication)
{
    int argc = 1;
    char name[] = "app_shutdown_tests";
    char *argv[] = {name, nullptr};
    auto application = std::make_unique<QCoreApplication>(argc, argv);
    const QSslConfiguration tls = testing::selfSignedLoopbackTls();
    if (tls.localCertificate().isNull())
        GTEST_SKIP() << "the openssl tool could not make a test certificate";
    const qsizetype threadsBefore = testing::threadsOfThisProcess();

    // Two thousand pieces a few milliseconds apart: still coming in when the program closes.
    CannedHttpServer slow(
        {.contentType = "application/octet-stream", .body = QByteArray(300 * 1024, 'k'), .chunks = 2000}, tls);
    AutoUpdateService service;
    service.addTrustedCertificates({tls.localCertificate()});
    // Never finished: that is the case under test. The checksum matches no file, so nothing could start.
    new QCoro::Task<>(service.downloadAndApplyUpdate(slow.url().toString() + u"/setup.exe"_s, QString(64, u'0'),
                                                     [](double, const QString &) {}));
    ASSERT_TRUE(QTest::qWaitFor([&slow] { return !slow.requests().isEmpty(); }, 10000));
    EXPECT_GT(testing::threadsOfThisProcess(), threadsBefore);

    application.reset();
    EXPECT_TRUE(testing::threadsFallTo(threadsBefore));
}

} // namespace
} // namespace korvan
