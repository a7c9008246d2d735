/*
 * Draws each image onto its own page of a PDF that replaces the target only once all of them have
 * been drawn.
 */
#include "features/attachments/export/a4_pdf_writer.h"

#include "core/data/app_exception.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Device units are points, so the page's rectangle is A4's 595.28 x 841.89.
constexpr int kPointsPerInch = 72;

QRectF fitted(const QSizeF &image, const QRectF &page)
{
    // A square image of 1000 pixels on a page of 595 x 842 becomes 595 x 595 and starts at y = 421
    // - 297.5 = 123.5.
    const QSizeF size = image.scaled(page.size(), Qt::KeepAspectRatio);
    return {page.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

} // namespace

void writeA4Pdf(const QString &path, const std::vector<QByteArray> &jpegPages)
{
    if (jpegPages.empty())
        throw AppException(u"nessuna pagina da scrivere"_s);
    // Written beside the target and moved over it at the end: a failed export never leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppException(u"impossibile scrivere %1 (%2)"_s.arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setCreator(u"Korvan"_s);
        writer.setResolution(kPointsPerInch);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        const QRectF page = writer.pageLayout().fullRectPoints();
        bool first = true;
        for (const QByteArray &jpeg : jpegPages) {
            const QImage image = QImage::fromData(jpeg);
            // Leaving here skips the commit, so QSaveFile discards what was written and a file
            // already at the path survives.
            if (image.isNull())
                throw AppException(u"una pagina non è un'immagine leggibile"_s);
            // The writer starts on its first page, so three images need two new pages.
            if (!std::exchange(first, false))
                writer.newPage();
            painter.drawImage(fitted(image.size(), page.translated(-page.topLeft())), image);
        }
        painter.end();
    }
    if (!file.commit())
        throw AppException(u"impossibile scrivere %1 (%2)"_s.arg(path, file.errorString()));
}

} // namespace korvan
