#pragma once

#include <QImage>
#include <QString>

namespace korvan {

// The QR code of a text, for a camera to read off the screen: dark modules on a white box with rounded
// corners and a quiet zone, error correction L, the program's tile drawn small in the centre, side by side
// pixels. A null image when the text is too long for any QR code.
[[nodiscard]] QImage qrCodeImage(const QString &text, int side);

} // namespace korvan
