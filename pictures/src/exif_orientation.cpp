/*
 * Finds a photo's orientation by walking its container's segments or chunks to the EXIF block,
 * without decoding pixels. readExifOrientation picks a walker by the file's leading bytes, and the
 * walker hands the block it finds to readTiffOrientation, which searches the first directory. JPEG
 * and PNG lengths are big-endian and WebP's little-endian, while the TIFF block declares its own
 * byte order. An empty result covers both a missing tag and malformed data.
 */
#include "pictures/exif_orientation.h"

#include <QtEndian>

#include <cstdint>

namespace korvan::pictures {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;

// Bounds-checked reads: every offset in an EXIF block comes from the file and may point anywhere.
class ByteReader final
{
public:
    ByteReader(QByteArrayView data, bool bigEndian) : m_data(data), m_bigEndian(bigEndian) {}

    [[nodiscard]] std::optional<std::uint16_t> u16(qsizetype at) const
    {
        if (at < 0 || at + 2 > m_data.size())
            return std::nullopt;
        const auto *p = reinterpret_cast<const uchar *>(m_data.data() + at);
        return m_bigEndian ? qFromBigEndian<std::uint16_t>(p) : qFromLittleEndian<std::uint16_t>(p);
    }

    [[nodiscard]] std::optional<std::uint32_t> u32(qsizetype at) const
    {
        if (at < 0 || at + 4 > m_data.size())
            return std::nullopt;
        const auto *p = reinterpret_cast<const uchar *>(m_data.data() + at);
        return m_bigEndian ? qFromBigEndian<std::uint32_t>(p) : qFromLittleEndian<std::uint32_t>(p);
    }

private:
    // A view, not a copy: the bytes must outlive the reader.
    QByteArrayView m_data;
    bool m_bigEndian;
};

[[nodiscard]] std::optional<int> orientationFromJpeg(QByteArrayView file)
{
    // The length is explicit because the header ends in two zero bytes, which a view of the bare
    // literal would leave out.
    static constexpr QByteArrayView exifHeader("Exif\0\0", 6);
    const ByteReader reader(file, true);
    qsizetype at = 2; // after the start-of-image marker
    while (at + 4 <= file.size()) {
        if (static_cast<uchar>(file[at]) != 0xFF)
            return std::nullopt;
        const auto marker = static_cast<uchar>(file[at + 1]);
        if (marker == 0xFF) { // fill byte before a marker
            ++at;
            continue;
        }
        // Start of scan or end of image: the metadata segments all come before.
        if (marker == 0xDA || marker == 0xD9)
            return std::nullopt;
        const auto length = reader.u16(at + 2);
        if (!length || *length < 2)
            return std::nullopt;
        // The length counts its own two bytes, so the payload is two shorter; it is clipped to the
        // file's end, where a segment may be cut short.
        const QByteArrayView payload = file.sliced(at + 4, std::min<qsizetype>(*length - 2, file.size() - at - 4));
        // APP1 also carries other metadata such as XMP, so one without the EXIF header is stepped
        // over like any other segment.
        if (marker == 0xE1 && payload.startsWith(exifHeader))
            return readTiffOrientation(payload.sliced(exifHeader.size()));
        // The two marker bytes are not in the length: a segment at 2 with length 16 puts the next
        // marker at 20.
        at += 2 + *length;
    }
    return std::nullopt;
}

[[nodiscard]] std::optional<int> orientationFromPng(QByteArrayView file)
{
    const ByteReader reader(file, true);
    qsizetype at = 8; // after the signature
    while (at + 8 <= file.size()) {
        const auto length = reader.u32(at);
        // The loop's condition keeps the subtraction from going negative; a chunk claiming more
        // than what remains ends the search.
        if (!length || *length > static_cast<std::uint32_t>(file.size() - at - 8))
            return std::nullopt;
        const QByteArrayView type = file.sliced(at + 4, 4);
        if (type == "eXIf")
            return readTiffOrientation(file.sliced(at + 8, *length));
        if (type == "IDAT" || type == "IEND")
            return std::nullopt;
        // Length, type and checksum take 12 bytes around the data: a 13-byte chunk at 8 is
        // followed by one at 33.
        at += 12 + static_cast<qsizetype>(*length);
    }
    return std::nullopt;
}

[[nodiscard]] std::optional<int> orientationFromWebp(QByteArrayView file)
{
    const ByteReader reader(file, false);
    qsizetype at = 12; // after "RIFF", the size and "WEBP"
    while (at + 8 <= file.size()) {
        const auto length = reader.u32(at + 4);
        if (!length || *length > static_cast<std::uint32_t>(file.size() - at - 8))
            return std::nullopt;
        if (file.sliced(at, 4) == "EXIF") {
            QByteArrayView block = file.sliced(at + 8, *length);
            // Some writers keep the JPEG-style header in front of the TIFF data.
            if (block.startsWith(QByteArrayView("Exif\0\0", 6)))
                block = block.sliced(6);
            return readTiffOrientation(block);
        }
        // A 5-byte chunk at 12 has one byte of padding, so the next starts at 26.
        at += 8 + static_cast<qsizetype>(*length) + (*length & 1); // chunks are padded to even sizes
    }
    return std::nullopt;
}

} // namespace

std::optional<int> readTiffOrientation(QByteArrayView tiff)
{
    if (tiff.size() < 8)
        return std::nullopt;
    bool bigEndian = false;
    if (tiff.startsWith("MM"))
        bigEndian = true;
    else if (!tiff.startsWith("II"))
        return std::nullopt;
    const ByteReader reader(tiff, bigEndian);
    if (reader.u16(2) != 42)
        return std::nullopt;
    const auto ifd0 = reader.u32(4);
    if (!ifd0 || *ifd0 > static_cast<std::uint32_t>(tiff.size()))
        return std::nullopt;
    const auto count = reader.u16(*ifd0);
    if (!count)
        return std::nullopt;
    for (int i = 0; i < *count; ++i) {
        // Entries are 12 bytes each, after the two-byte count: with the directory at 8 they start
        // at 10, 22, 34. A count larger than the data holds ends at the first tag that cannot be
        // read.
        const qsizetype entry = *ifd0 + 2 + 12 * i;
        const auto tag = reader.u16(entry);
        if (!tag)
            return std::nullopt;
        if (*tag != kOrientationTag)
            continue;
        // A SHORT value of count 1 sits left-aligned in the entry's value field.
        if (reader.u16(entry + 2) != kTypeShort)
            return std::nullopt;
        // Read as 16 bits, since a big-endian 6 is stored as 00 06 00 00 and would be 393216 as
        // 32. The range is not checked here; upright() leaves a picture as stored for values
        // outside 2 to 8.
        const auto value = reader.u16(entry + 8);
        return value ? std::optional<int>(*value) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<int> readExifOrientation(QByteArrayView file)
{
    if (file.startsWith("\xFF\xD8"))
        return orientationFromJpeg(file);
    if (file.startsWith("\x89PNG\r\n\x1A\n"))
        return orientationFromPng(file);
    // The size is checked first because sliced() requires its range to lie within the view.
    if (file.size() >= 12 && file.startsWith("RIFF") && file.sliced(8, 4) == "WEBP")
        return orientationFromWebp(file);
    return std::nullopt;
}

} // namespace korvan::pictures
