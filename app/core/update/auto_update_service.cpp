/*
 * Fetches an installer over https into a temporary folder, hashing the bytes as they arrive, and
 * starts it only after the checks on status, network error, final address, writing and checksum
 * have passed. The coroutine's frame owns the folder, file, hash and counters, which the reply's
 * readyRead handler fills while the coroutine is suspended. Failures leave as exceptions, and the
 * folder is then deleted with its contents. After a successful start the folder is kept and the
 * platform is asked to end the program.
 */
#include "core/update/auto_update_service.h"

#include "core/data/app_exception.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kManualHint = u" Scarica l'aggiornamento manualmente dal browser."_s;

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1048576.0, 'f', 1);
}

} // namespace

AutoUpdateService::AutoUpdateService(std::shared_ptr<InstallerPlatform> platform,
                                     std::chrono::milliseconds pauseBeforeStart)
    : m_platform(std::move(platform)), m_pauseBeforeStart(pauseBeforeStart)
{
}

std::pair<double, QString> AutoUpdateService::progressOf(qint64 received, qint64 total)
{
    // Without a known size the bar stands at the middle and only the megabytes move. With one,
    // 5242880 of 20971520 bytes give 0.25 and "25% (5.0 MB di 20.0 MB)".
    if (total < 1)
        return {0.5, u"Scaricamento in corso (%1 MB)..."_s.arg(megabytes(received))};
    const double fraction = std::clamp(double(received) / double(total), 0.0, 1.0);
    return {
        fraction,
        u"Scaricamento: %1% (%2 MB di %3 MB)"_s.arg(qRound(fraction * 100)).arg(megabytes(received), megabytes(total))};
}

// The strings and the callback are taken by value because the coroutine outlives the call
// expression; references could dangle after the first suspension.
QCoro::Task<> AutoUpdateService::downloadAndApplyUpdate(QString link, QString expectedSha256, Progress onProgress)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty())
        throw InstallerRefused(u"Il collegamento dell'aggiornamento non è un indirizzo https sicuro."_s + kManualHint);
    // toHex() below yields lower-case digits, so the published value is brought to the same form
    // before the comparison.
    expectedSha256 = expectedSha256.trimmed().toLower();
    if (expectedSha256.isEmpty())
        throw InstallerRefused(u"Manca l'impronta SHA-256 dell'installatore: l'aggiornamento non viene avviato."_s +
                               kManualHint);

    // A fresh folder that only this user can enter (created 0700), so nobody can swap the file between the
    // check and the start; it stays only when the installer is started from it.
    QTemporaryDir folder(QDir::tempPath() + u"/korvan-update-XXXXXX"_s);
    if (!folder.isValid())
        throw AppException(u"Impossibile preparare la cartella dell'aggiornamento."_s);
    const QString installerPath = folder.filePath(kInstallerName);
    // Declared after the folder, so it is destroyed first and the file is closed before the folder
    // is removed.
    QFile file(installerPath);
    if (!file.open(QIODevice::WriteOnly))
        throw AppException(u"Impossibile scrivere il file dell'aggiornamento."_s);

    onProgress(0, u"Download aggiornamento in corso..."_s);
    // Owned by the application: a program closed mid-download never resumes this coroutine, and the network's
    // thread must still end with the application, or it can crash the program on its way out.
    const QPointer<QNetworkAccessManager> network = new QNetworkAccessManager(QCoreApplication::instance());
    // Runs on every way out, exceptions included. If the application has already deleted the
    // manager, the QPointer is null and the delete does nothing.
    const auto release = qScopeGuard([network] { delete network.data(); });
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    if (!m_trusted.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_trusted);
        request.setSslConfiguration(tls);
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    qint64 received = 0;
    bool writeFailed = false;
    QNetworkReply *reply = network->get(request);
    // Gives 0 when no HTTP response arrived, for instance after a failed connection.
    const auto status = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&, reply] {
        // The body of an error page reaches neither the file nor the hash.
        if (status() < 200 || status() > 299)
            return;
        const QByteArray chunk = reply->readAll();
        // One short write marks the whole download as failed; the flag is never cleared, and the
        // coroutine raises the error after the transfer.
        writeFailed = writeFailed || file.write(chunk) != chunk.size();
        digest.addData(chunk);
        received += chunk.size();
        // A missing Content-Length reads as 0, which progressOf treats as an unknown size.
        const auto [fraction, text] =
            progressOf(received, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
        onProgress(fraction, text);
    });
    co_await qCoro(reply).waitForFinished();
    file.close();
    // Checked before the reply's own error, which a 404 sets as well, so that the user sees the
    // status code. A status of 0 falls through to the network error text.
    if (status() != 0 && (status() < 200 || status() > 299))
        throw AppException(u"Download fallito con codice di stato %1"_s.arg(status()));
    if (reply->error() != QNetworkReply::NoError)
        throw AppException(u"Download non riuscito: "_s + reply->errorString());
    if (reply->url().scheme() != u"https"_s)
        throw InstallerRefused(u"Il download è stato deviato su un indirizzo non sicuro."_s + kManualHint);
    if (writeFailed)
        throw AppException(u"Impossibile scrivere il file dell'aggiornamento."_s);
    if (QString::fromLatin1(digest.result().toHex()) != expectedSha256)
        throw InstallerRefused(u"Il file scaricato non corrisponde all'impronta SHA-256 pubblicata: l'installazione "
                               "non viene avviata."_s +
                               kManualHint);

    onProgress(1, u"Installazione e riavvio in corso..."_s);
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(m_pauseBeforeStart);
    co_await qCoro(pause).waitForTimeout();
    // Otherwise the folder's destructor would delete the installer from under the process just
    // started. A failed start turns the removal back on.
    folder.setAutoRemove(false);
    try {
        m_platform->startInstaller(installerPath, kInstallerArguments);
    } catch (...) {
        folder.setAutoRemove(true);
        throw;
    }
    m_platform->quitProgram();
}

} // namespace korvan
