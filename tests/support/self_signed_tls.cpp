/*
 * Runs the openssl command line tool to write a one-day certificate and its key into a temporary
 * folder, then loads both into a TLS configuration. The folder is removed on return, so the
 * configuration holds its own copies.
 */
#include "self_signed_tls.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>

namespace korvan::testing {

QSslConfiguration selfSignedLoopbackTls()
{
    QTemporaryDir folder;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                   folder.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                   folder.filePath(QStringLiteral("cert.pem"))});
    // A tool that cannot be started makes the wait return false, so a missing openssl ends here
    // just as a run of over 30 seconds does.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return {};
    QFile certificateFile(folder.filePath(QStringLiteral("cert.pem")));
    QFile keyFile(folder.filePath(QStringLiteral("key.pem")));
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return {};
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certificateFile.readAll(), QSsl::Pem));
    // The algorithm has to match the ec key requested from openssl above, because QSslKey gives a
    // null key when they differ.
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

} // namespace korvan::testing
