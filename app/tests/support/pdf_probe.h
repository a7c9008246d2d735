#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace korvan::testing {

// Reads a PDF document back the way a person or a scanner would, with poppler-utils and zbar-tools: its page
// size, its text, its fonts, and the QR codes on the printed page. Files live in a folder of its own.
class PdfProbe
{
public:
    // The first of the tools that is not installed, empty when all are.
    [[nodiscard]] static QString missingTool();

    // Writes the document to a file of the folder and returns its path.
    QString save(const QByteArray &document, const QString &name);
    [[nodiscard]] QString path(const QString &name) const { return m_dir.filePath(name); }

    // The first page's size in points, as pdfinfo reports it.
    [[nodiscard]] QSizeF pageSize(const QString &pdf) const;
    [[nodiscard]] QString text(const QString &pdf) const;
    [[nodiscard]] QString fonts(const QString &pdf) const;
    // Every code read off the page printed at the resolution, in the scanner's order. A label's small code
    // wants 600 dpi; an A4 page reads as well and much faster at 200.
    [[nodiscard]] QStringList scannedCodes(const QString &pdf, int dpi = 600) const;

private:
    QTemporaryDir m_dir;
};

} // namespace korvan::testing
