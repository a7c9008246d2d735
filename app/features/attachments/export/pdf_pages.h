#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace korvan {

// Whether a file's extension names a PDF, whatever its case and dots ("PDF", ".pdf").
[[nodiscard]] bool isPdfExtension(const QString &extension);

// The first page of a PDF rendered `width` pixels wide, its height in proportion; none for a document that
// cannot be read, has no pages or renders to nothing.
[[nodiscard]] std::optional<QImage> renderFirstPdfPage(const QByteArray &pdf, int width);

// The pixel size a PDF page of this size in points is rendered at for an export: twice its size, or less
// when that would take its longer side past 1800 pixels.
[[nodiscard]] QSize exportRenderSize(const QSizeF &pagePoints);

// One page of an export: a compressed JPEG image and where it comes from.
struct ExportPage
{
    QByteArray jpeg;
    QString name;
    int pageNumber = 1;
    // A page of a PDF with more than one page.
    bool isMultiPage = false;
};

// The pages one attachment gives: each page of a PDF, or the image itself, as JPEGs bounded for a PDF.
// Throws AppException with the Italian reason when the bytes are neither a readable PDF nor an image.
[[nodiscard]] std::vector<ExportPage> exportPagesOf(const QByteArray &bytes, const QString &extension,
                                                    const QString &name);

// The name the split export proposes for a page: "<name>_Pag_<n>" for a page of a longer PDF.
[[nodiscard]] QString proposedPageName(const ExportPage &page);

} // namespace korvan
