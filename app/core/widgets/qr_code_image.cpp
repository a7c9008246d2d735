#include "core/widgets/qr_code_image.h"

#include "core/widgets/korvan_logo_auto.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace korvan {

namespace {

constexpr int kQuietModules = 2;
// The tile takes a fifth of the box at most, and never more than a sixth of the code's width: with error
// correction L a long link's dense code loses too many modules under a larger one (the tests read the codes
// with a real decoder).
constexpr double kLogoShare = 0.2;
constexpr double kLogoShareOfCode = 1.0 / 6.0;

using EncodedQr = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

EncodedQr encodedQr(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return EncodedQr(QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_L), &QRcode_free);
}

} // namespace

QPainterPath qrCodePath(const QString &text, const QRectF &box)
{
    const EncodedQr code = encodedQr(text);
    QPainterPath path;
    if (!code)
        return path;
    const double module = box.width() / code->width;
    // One rectangle per run of dark modules in a row: fewer, longer shapes, and no hairline seams between
    // neighbours when a viewer anti-aliases each shape on its own.
    for (int y = 0; y < code->width; ++y) {
        int x = 0;
        while (x < code->width) {
            if (!(code->data[y * code->width + x] & 1)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < code->width && (code->data[y * code->width + x] & 1))
                ++x;
            path.addRect(box.left() + start * module, box.top() + y * module, (x - start) * module, module);
        }
    }
    return path;
}

QImage qrCodeImage(const QString &text, int side)
{
    const EncodedQr code = encodedQr(text);
    if (!code)
        return {};
    // Whole pixels per module, the code centred in the box: a module smeared over two pixel columns is
    // grey at its edges, which cameras and decoders read badly at this size.
    const int modules = code->width + 2 * kQuietModules;
    const int module = std::max(1, side / modules);
    const int origin = (side - code->width * module) / 2;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(0, 0, side, side), side * 0.06, side * 0.06);
    painter.fillPath(box, Qt::white);

    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (code->data[y * code->width + x] & 1)
                painter.fillRect(origin + x * module, origin + y * module, module, module, Qt::black);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer logo(korvanLogoSvg(KorvanLogoVariant::dark));
    logo.setViewBox(QRectF(0, 0, 80, 80));
    const double logoSide = std::min(side * kLogoShare, code->width * module * kLogoShareOfCode);
    const QRectF tile((side - logoSide) / 2, (side - logoSide) / 2, logoSide, logoSide);
    // Only the tile of the logo: the word mark beside it lies outside its view box and is cut away.
    painter.setClipRect(tile);
    logo.render(&painter, tile);
    return image;
}

} // namespace korvan
