/*
 * Runs the update service against local canned servers and checks which downloads end in an
 * installer start. Each fetch goes through runDownload, which turns the service's progress
 * callbacks and exceptions into one Outcome that the tests can compare. The fixture shares one
 * RecordingPlatform with the service, so what the service would have run is read back from its
 * fields. The success test uses a TLS server whose certificate was first added to the service,
 * while the refusal test also expects the recording to stay empty.
 */
#include "canned_http_server.h"
#include "core/data/app_exception.h"
#include "core/update/auto_update_service.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using korvan::testing::CannedHttpServer;

// Records what would have been run; nothing is executed.
class RecordingPlatform final : public InstallerPlatform
{
public:
    // The file is read during the call, so startedBytes holds what was on disk at the moment of
    // the start; a file that can't be opened leaves it empty. The permissions are those of the
    // folder holding the file, not of the file itself.
    void startInstaller(const QString &path, const QStringList &arguments) override
    {
        startedPath = path;
        startedArguments = arguments;
        QFile file(path);
        startedBytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        permissions = QFileInfo(QFileInfo(path).absolutePath()).permissions();
    }
    void quitProgram() override { quit = true; }

    QString startedPath;
    QStringList startedArguments;
    QByteArray startedBytes;
    QFileDevice::Permissions permissions;
    bool quit = false;
};

struct Outcome
{
    QString failure; // empty when it went through
    bool refused = false;
    QList<std::pair<double, QString>> reports;
};

// The link and checksum are taken by value so that they live in the coroutine frame across
// suspensions, while the service is a reference and must outlive the task. The progress lambda may
// refer to outcome because the download is awaited before the frame ends.
QCoro::Task<Outcome> runDownload(AutoUpdateService &service, QString link, QString sha)
{
    Outcome outcome;
    try {
        co_await service.downloadAndApplyUpdate(link, sha, [&outcome](double fraction, const QString &status) {
            outcome.reports.append({fraction, status});
        });
    } catch (const InstallerRefused &refusal) {
        // Only this handler marks a refusal; it stands before the AppException one so that it wins
        // if both could match. An ordinary failure, such as an error status, keeps refused false.
        outcome.refused = true;
        outcome.failure = refusal.message();
    } catch (const AppException &failure) {
        outcome.failure = failure.message();
    }
    co_return outcome;
}

QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST(AutoUpdate, ProgressTextsWithAndWithoutATotal)
{
    // With a total of 0 the fraction is a fixed 0.5 and the text gives only the amount: 1572864 /
    // 1048576 = 1.5 MB.
    EXPECT_EQ(AutoUpdateService::progressOf(1572864, 0), std::make_pair(0.5, u"Scaricamento in corso (1.5 MB)..."_s));
    EXPECT_EQ(AutoUpdateService::progressOf(1048576, 4194304),
              std::make_pair(0.25, u"Scaricamento: 25% (1.0 MB di 4.0 MB)"_s));
    // More bytes than announced would give 10 / 5 = 2.0, so the fraction is capped at 1.0.
    EXPECT_EQ(AutoUpdateService::progressOf(10, 5).first, 1.0);
}

class AutoUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a certificate the test is skipped before its body runs, so the platform and
        // service may stay null. The certificate is self-signed, hence the service has to be told
        // to accept it.
        m_tls = korvan::testing::selfSignedLoopbackTls();
        if (m_tls.localCertificate().isNull())
            GTEST_SKIP() << "the openssl tool could not make a test certificate";
        m_platform = std::make_shared<RecordingPlatform>();
        m_service = std::make_unique<AutoUpdateService>(m_platform, std::chrono::milliseconds(0));
        m_service->addTrustedCertificates({m_tls.localCertificate()});
    }

    QSslConfiguration m_tls;
    std::shared_ptr<RecordingPlatform> m_platform;
    std::unique_ptr<AutoUpdateService> m_service;
    // 300 * 1024 + 3 = 307203 bytes, about 0.29 MB, which the progress texts round to 0.3 MB.
    const QByteArray m_installer = QByteArray(300 * 1024, 'k') + "end";
};

TEST_F(AutoUpdateTest, AnInstallerMatchingItsChecksumIsStartedFromAPrivateFolderWithProgressOnTheWay)
{
    // Each round resets the shared recorder in place, since the service holds the same object;
    // replacing the pointer would leave the service writing to the old one.
    for (const bool declared : {true, false}) {
        SCOPED_TRACE(declared ? "length declared" : "length not declared");
        *m_platform = RecordingPlatform();
        CannedHttpServer server(
            {.contentType = "application/octet-stream", .body = m_installer, .declareLength = declared, .chunks = 4},
            m_tls);
        // The helper yields lower-case hex, so the upper-case copy shows that the comparison
        // ignores case.
        const Outcome outcome = QCoro::waitFor(
            runDownload(*m_service, server.url().toString() + u"/setup.exe"_s, sha256(m_installer).toUpper()));
        ASSERT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
        ASSERT_GE(outcome.reports.size(), 3);
        EXPECT_EQ(outcome.reports.first(), std::make_pair(0.0, u"Download aggiornamento in corso..."_s));
        EXPECT_EQ(outcome.reports.last(), std::make_pair(1.0, u"Installazione e riavvio in corso..."_s));
        // The last report announces the installation, so the one before it belongs to the final
        // piece of the download.
        const auto &lastChunk = outcome.reports[outcome.reports.size() - 2];
        if (declared) {
            EXPECT_EQ(lastChunk, std::make_pair(1.0, u"Scaricamento: 100% (0.3 MB di 0.3 MB)"_s));
        } else {
            // The first and last reports are fixed at 0.0 and 1.0; those between have no total to
            // measure against and stay at 0.5.
            for (qsizetype i = 1; i < outcome.reports.size() - 1; ++i)
                EXPECT_EQ(outcome.reports[i].first, 0.5);
            EXPECT_EQ(lastChunk.second, u"Scaricamento in corso (0.3 MB)..."_s);
        }
        EXPECT_EQ(QFileInfo(m_platform->startedPath).fileName(), u"KorvanInstaller_Update.exe"_s);
        EXPECT_EQ(m_platform->startedBytes, m_installer);
        EXPECT_EQ(m_platform->startedArguments,
                  QStringList({u"/VERYSILENT"_s, u"/SUPPRESSMSGBOXES"_s, u"/NORESTART"_s}));
        // Masking leaves just the bits that must be absent: others may neither read nor enter the
        // folder, and the group may not read it.
        EXPECT_EQ(m_platform->permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
                  QFileDevice::Permissions());
        EXPECT_TRUE(m_platform->quit);
        // Nothing ran the installer, so its file is still there. It goes first because rmdir
        // removes only an empty folder.
        QFile::remove(m_platform->startedPath);
        QDir().rmdir(QFileInfo(m_platform->startedPath).absolutePath());
    }
}

TEST_F(AutoUpdateTest, NothingIsStartedWithoutTheRightChecksumOrOverPlainHttp)
{
    CannedHttpServer secure({.contentType = "application/octet-stream", .body = m_installer}, m_tls);
    CannedHttpServer plain({.contentType = "application/octet-stream", .body = m_installer});
    // This one speaks TLS too, so the request gets past the https check and fails on the status
    // instead.
    CannedHttpServer missing({.status = 404, .reason = "Not Found", .contentType = "text/plain", .body = "no"}, m_tls);
    const QString link = secure.url().toString() + u"/setup.exe"_s;
    struct Case
    {
        const char *name;
        QString link;
        QString sha;
        bool refused;
        QString failureStart;
        int requests; // to the secure server
    };
    // The zero counts for a missing checksum or a bad link mean the refusal comes before any
    // fetch, while a wrong checksum shows only after one download. The 404 case also has 0,
    // because its request goes to another server.
    const Case cases[] = {
        {"no checksum published", link, QString(), true, u"Manca l'impronta SHA-256"_s, 0},
        {"a checksum of other bytes", link, sha256("other"), true,
         u"Il file scaricato non corrisponde all'impronta SHA-256 pubblicata"_s, 1},
        {"plain http", plain.url().toString() + u"/setup.exe"_s, sha256(m_installer), true,
         u"Il collegamento dell'aggiornamento non è un indirizzo https sicuro."_s, 0},
        {"no link", QString(), sha256(m_installer), true,
         u"Il collegamento dell'aggiornamento non è un indirizzo https sicuro."_s, 0},
        {"an error status", missing.url().toString() + u"/setup.exe"_s, sha256(m_installer), false,
         u"Download fallito con codice di stato 404"_s, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by the cases, so only the difference from this count belongs to the
        // current one.
        const qsizetype before = secure.requests().size();
        const Outcome outcome = QCoro::waitFor(runDownload(*m_service, c.link, c.sha));
        EXPECT_EQ(outcome.refused, c.refused);
        EXPECT_TRUE(outcome.failure.startsWith(c.failureStart)) << outcome.failure.toStdString();
        EXPECT_EQ(secure.requests().size() - before, c.requests);
        EXPECT_TRUE(m_platform->startedPath.isEmpty());
        EXPECT_FALSE(m_platform->quit);
    }
    EXPECT_TRUE(plain.requests().isEmpty()) << "a plain http link is never fetched";
}

} // namespace
} // namespace korvan
