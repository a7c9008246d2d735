/*
 * Parses the digits with a full alpha byte in front and falls back to blue-grey.
 */
#include "core/theme/hex_colour.h"

namespace korvan {

namespace {
constexpr QRgb kBlueGrey = 0xFF607D8B;
} // namespace

QColor opaqueColourOfHex(const QString &hex)
{
    QString digits = hex;
    digits.remove(QLatin1Char('#'));
    bool ok = false;
    const uint argb = (QStringLiteral("FF") + digits).toUInt(&ok, 16);
    // Empty text would parse as plain "FF", hence the extra test; more than six digits overflow
    // and fail.
    return QColor::fromRgba(ok && !digits.isEmpty() ? argb : kBlueGrey);
}

} // namespace korvan
