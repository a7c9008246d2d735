/*
 * Runs command-line tools on a PDF file and turns what they print into values a test can compare.
 * Every reading goes through output(), which blocks until the tool ends. A test calls
 * missingTool() first, then save(), and passes the returned path to the readers.
 */
#include "pdf_probe.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace korvan::testing {

namespace {

const QStringList kTools{QStringLiteral("pdfinfo"), QStringLiteral("pdftotext"), QStringLiteral("pdffonts"),
                         QStringLiteral("pdftoppm"), QStringLiteral("zbarimg")};

// Gives standard output only, after at most 30 seconds. A tool that cannot start gives an empty
// string, so the readers report nothing found rather than an error.
QString output(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(tool), arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QString PdfProbe::missingTool()
{
    for (const QString &tool : kTools) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool;
    }
    return {};
}

QString PdfProbe::save(const QByteArray &document, const QString &name)
{
    QFile file(m_dir.filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(document);
    // The file is closed on return, which flushes it before a tool opens it.
    return file.fileName();
}

QSizeF PdfProbe::pageSize(const QString &pdf) const
{
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const QRegularExpressionMatch match = size.match(output(QStringLiteral("pdfinfo"), {pdf}));
    // "Page size: 595.28 x 841.89 pts" gives 595.28 by 841.89; without such a line the size is
    // invalid (-1 by -1).
    if (!match.hasMatch())
        return {};
    return QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
}

QString PdfProbe::text(const QString &pdf) const
{
    return output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

QString PdfProbe::fonts(const QString &pdf) const
{
    return output(QStringLiteral("pdffonts"), {pdf});
}

QStringList PdfProbe::scannedCodes(const QString &pdf, int dpi) const
{
    // pdftoppm adds ".png" itself: "a.pdf" is drawn to "a.pdf.scan.png". With -singlefile it draws
    // one page and puts no page number in the name.
    const QString image = pdf + QStringLiteral(".scan");
    output(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                        QStringLiteral("-singlefile"), pdf, image});
    return output(QStringLiteral("zbarimg"),
                  {QStringLiteral("--raw"), QStringLiteral("-q"), image + QStringLiteral(".png")})
        .split(u'\n', Qt::SkipEmptyParts);
}

} // namespace korvan::testing
