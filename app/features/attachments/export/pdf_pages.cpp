/*
 * Turns attachment bytes into pictures: one image of a PDF's first page, or the JPEG pages of an
 * export. The export path branches on the extension, so an image gives one recompressed page and a
 * PDF is rendered page by page. Both PDF paths flatten the render onto white. Trouble in the
 * export is thrown as AppException, while the first-page path answers with nullopt.
 */
#include "features/attachments/export/pdf_pages.h"

#include "core/data/app_exception.h"
#include "core/printing/pdf_support.h"
#include "core/utils/image_utils.h"

#include <QPainter>

#include <cmath>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr double kExportScale = 2.0;

QImage opaque(const QImage &page)
{
    // Rendered pages are transparent where nothing is drawn; paper is white.
    QImage white(page.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    // The temporary painter dies at the end of this statement, so painting is over before the
    // image is returned.
    QPainter(&white).drawImage(0, 0, page);
    return white;
}

} // namespace

bool isPdfExtension(const QString &extension)
{
    return QString(extension).remove(u'.').compare(u"pdf"_s, Qt::CaseInsensitive) == 0;
}

std::optional<QImage> renderFirstPdfPage(const QByteArray &pdf, int width)
{
    const std::unique_ptr<PdfDocument> document = pdfSupport().open(pdf);
    if (document->pageCount() < 1)
        return std::nullopt;
    const QSizeF points = document->pagePointSize(0);
    if (points.width() <= 0 || points.height() <= 0)
        return std::nullopt;
    // The size check above keeps this division from a zero width. A 595 x 842 point page at width
    // 300 gives 425; a very flat page could round to 0, hence the minimum of 1 below.
    const int height = int(std::lround(width * points.height() / points.width()));
    QImage image = document->render(0, QSize(width, std::max(1, height)));
    if (image.isNull())
        return std::nullopt;
    return opaque(image);
}

QSize exportRenderSize(const QSizeF &pagePoints)
{
    const double longer = std::max(pagePoints.width(), pagePoints.height());
    // Compared by multiplying, so a zero-sized page divides nothing. With the 1800 limit, 595 x
    // 842 points doubles to 1190 x 1684, while 842 x 1191 is scaled by about 1.511 to 1273 x 1800.
    const double scale =
        kExportScale * longer > ImageUtils::kPdfMaxSide ? ImageUtils::kPdfMaxSide / longer : kExportScale;
    return {int(std::lround(pagePoints.width() * scale)), int(std::lround(pagePoints.height() * scale))};
}

std::vector<ExportPage> exportPagesOf(const QByteArray &bytes, const QString &extension, const QString &name)
{
    std::vector<ExportPage> pages;
    if (!isPdfExtension(extension)) {
        const QByteArray jpeg = ImageUtils::compressForPdf(bytes);
        if (QImage::fromData(jpeg).isNull())
            throw AppException(u"il file %1 non è un'immagine leggibile"_s.arg(name));
        pages.push_back({.jpeg = jpeg, .name = name});
        return pages;
    }
    const std::unique_ptr<PdfDocument> document = pdfSupport().open(bytes);
    if (!document->isReady())
        throw AppException(u"il PDF %1 non si può aprire"_s.arg(name));
    const int count = document->pageCount();
    for (int page = 0; page < count; ++page) {
        QImage rendered = document->render(page, exportRenderSize(document->pagePointSize(page)));
        // A page that renders to nothing is left out, yet the others keep their place in the
        // document: pages 1 and 3 stay 1 and 3.
        if (rendered.isNull())
            continue;
        const QImage bgra = opaque(rendered).convertToFormat(QImage::Format_ARGB32);
        // Frees the first render before encoding, so a long PDF holds fewer full-size bitmaps at
        // once.
        rendered = {};
        pages.push_back({.jpeg = ImageUtils::encodeBgraPixelsToJpg(
                             QByteArrayView(reinterpret_cast<const char *>(bgra.constBits()), bgra.sizeInBytes()),
                             bgra.width(), bgra.height()),
                         .name = name,
                         .pageNumber = page + 1,
                         .isMultiPage = count > 1});
    }
    return pages;
}

QString proposedPageName(const ExportPage &page)
{
    return page.isMultiPage ? u"%1_Pag_%2"_s.arg(page.name).arg(page.pageNumber) : page.name;
}

} // namespace korvan
