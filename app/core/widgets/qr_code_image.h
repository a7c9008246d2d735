#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace korvan {

// The QR code of a text, for a camera to read off the screen: dark modules on a white box with rounded
// corners and a quiet zone, error correction L, the program's tile drawn small in the centre, side by side
// pixels. A null image when the text is too long for any QR code.
[[nodiscard]] QImage qrCodeImage(const QString &text, int side);

// The same code as a vector outline for print: the dark modules of the text's code filling the square box
// edge to edge (the quiet zone is the caller's margin), error correction L. Painted into a PDF it stays sharp
// at any label size. An empty path when the text is too long for any QR code.
[[nodiscard]] QPainterPath qrCodePath(const QString &text, const QRectF &box);

} // namespace korvan
