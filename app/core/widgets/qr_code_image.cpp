#include "core/widgets/qr_code_image.h"

#include "core/widgets/korvan_logo_auto.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <qrencode.h>

#include <memory>

namespace korvan {

namespace {

constexpr int kQuietModules = 2;
// The tile covers a few modules in the middle; level L still reads at this size, as the tests check with a
// real decoder.
constexpr double kLogoShare = 0.2;

} // namespace

QImage qrCodeImage(const QString &text, int side)
{
    const QByteArray utf8 = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_L), &QRcode_free);
    if (!code)
        return {};
    const int modules = code->width + 2 * kQuietModules;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(0, 0, side, side), side * 0.06, side * 0.06);
    painter.fillPath(box, Qt::white);

    painter.setRenderHint(QPainter::Antialiasing, false);
    const double module = double(side) / modules;
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (code->data[y * code->width + x] & 1) {
                const QRectF cell((x + kQuietModules) * module, (y + kQuietModules) * module, module, module);
                painter.fillRect(cell.adjusted(0, 0, 0.5, 0.5), Qt::black);
            }
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer logo(korvanLogoSvg(KorvanLogoVariant::dark));
    logo.setViewBox(QRectF(0, 0, 80, 80));
    const double logoSide = side * kLogoShare;
    logo.render(&painter, QRectF((side - logoSide) / 2, (side - logoSide) / 2, logoSide, logoSide));
    return image;
}

} // namespace korvan
