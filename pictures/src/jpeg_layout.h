#pragma once

#include <QByteArrayView>

#include <optional>

namespace korvan::pictures {

// What a JPEG's segments say about the work of decoding it, read without decoding anything.
struct JpegLayout
{
    int scans = 0;
    // The coefficients its decoder keeps for the whole picture when it has more than one scan or is progressive.
    qint64 wholePictureBytes = 0;
    bool progressive = false;
    // Every segment up to the end was followed as its decoder follows them, and a frame came before the scans.
    // A layout not read whole says nothing of what its decoder meets.
    bool readWhole = false;

    // What a decoder sets aside before its first pixel: the whole picture's coefficients, or nothing much.
    [[nodiscard]] qint64 workingBytes() const { return progressive || scans > 1 ? wholePictureBytes : 0; }
};

// The layout of bytes that start as a JPEG; none for anything else. A file cut short gives what it holds.
// Reading stops, and the layout is not read whole, at what it cannot follow: a segment whose length is under 2, a
// marker byte followed by a zero outside a scan, a marker its decoder neither reads as a segment nor takes as standing
// alone, wherever it stands, a scan before any frame; a JPEG of no frame is not read whole either.
[[nodiscard]] std::optional<JpegLayout> jpegLayout(QByteArrayView bytes);

} // namespace korvan::pictures
