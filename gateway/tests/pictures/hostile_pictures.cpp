#include "hostile_pictures.h"

#include <QtEndian>

#include <array>

namespace korvan::gateway::testing {

namespace {

quint32 crc32(QByteArrayView bytes)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int bit = 0; bit < 8; ++bit)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
            entries[n] = c;
        }
        return entries;
    }();
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xffu] ^ (crc >> 8);
    return ~crc;
}

template<typename Number>
QByteArray bigEndian(Number value)
{
    QByteArray bytes(sizeof(Number), '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

void appendPngChunk(QByteArray &png, const QByteArray &type, const QByteArray &data)
{
    png.append(bigEndian(quint32(data.size())));
    const qsizetype typeAt = png.size();
    png.append(type).append(data);
    png.append(bigEndian(crc32(QByteArrayView(png).sliced(typeAt))));
}

QByteArray png(quint32 width, quint32 height, const QByteArray &imageData)
{
    QByteArray header = bigEndian(width) + bigEndian(height);
    header += QByteArray("\x08\x06\x00\x00\x00", 5); // 8 bits a channel, RGBA, no interlacing
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.reserve(imageData.size() + 64);
    appendPngChunk(png, "IHDR", header);
    appendPngChunk(png, "IDAT", imageData);
    appendPngChunk(png, "IEND", {});
    return png;
}

// Deflate's bits: fields from their lowest bit up, Huffman codes from their highest.
class DeflateBits
{
public:
    void field(quint32 value, int width)
    {
        for (int i = 0; i < width; ++i)
            bit((value >> i) & 1u);
    }
    void code(quint32 code, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            bit((code >> i) & 1u);
    }
    void zeros(qint64 count)
    {
        for (; count > 0 && m_used != 0; --count)
            bit(0);
        m_bytes.append(QByteArray(count / 8, '\0'));
        for (count %= 8; count > 0; --count)
            bit(0);
    }
    [[nodiscard]] QByteArray bytes() const { return m_used == 0 ? m_bytes : m_bytes + char(m_pending); }

private:
    void bit(quint32 value)
    {
        m_pending |= quint8(value << m_used);
        if (++m_used == 8) {
            m_bytes.append(char(m_pending));
            m_pending = 0;
            m_used = 0;
        }
    }

    QByteArray m_bytes;
    quint8 m_pending = 0;
    int m_used = 0;
};

// A zlib stream of `length` zero bytes in one block whose codes give a match of 258 bytes at distance 1 two
// bits: literal 0 is "10", end of block "11", length 258 "0", distance 1 "0".
QByteArray zlibZeros(qint64 length)
{
    DeflateBits bits;
    bits.field(1, 1); // last block
    bits.field(2, 2); // with codes of its own
    bits.field(286 - 257, 5);
    bits.field(1 - 1, 5);
    bits.field(18 - 4, 4);
    // Lengths of the code-length codes, in deflate's order: 18 (a run of zeros) "0", 1 "10", 2 "11".
    for (const int codeLength : {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2})
        bits.field(codeLength, 3);
    const auto zeroRun = [&bits](int count) {
        bits.code(0, 1);
        bits.field(count - 11, 7);
    };
    // The code lengths: literal 0 two bits, the 255 other literals none, end of block two bits, the other
    // lengths none and length 258 one bit; distance 1 one bit.
    bits.code(3, 2);
    zeroRun(138);
    zeroRun(117);
    bits.code(3, 2);
    zeroRun(28);
    bits.code(2, 2);
    bits.code(2, 2);

    bits.code(2, 2);
    const qint64 matches = (length - 1) / 258;
    bits.zeros(matches * 2);
    for (qint64 left = (length - 1) % 258; left > 0; --left)
        bits.code(2, 2);
    bits.code(3, 2);
    const quint32 adler = quint32(length % 65521) << 16 | 1u;
    return QByteArray("\x78\x01", 2) + bits.bytes() + bigEndian(adler);
}

QByteArray jpegSegment(const char *marker, const QByteArray &content)
{
    return QByteArray(marker, 2) + bigEndian(quint16(content.size() + 2)) + content;
}

// A progressive JPEG's start, frame and tables. `halfChroma`: the colour channels at half the resolution each way, as
// cameras write them.
QByteArray progressiveJpegHead(quint16 width, quint16 height, int components, bool halfChroma)
{
    QByteArray frame = char(8) + bigEndian(height) + bigEndian(width) + char(components);
    for (int c = 1; c <= components; ++c) {
        const char sampling = halfChroma && c == 1 ? '\x22' : '\x11';
        frame.append(char(c)).append(sampling).append('\0'); // table 0
    }
    // One DC code, "0": no difference, for every block the data reaches.
    const QByteArray dcTable = QByteArray(1, '\0') + '\x01' + QByteArray(15, '\0') + '\0';
    return QByteArray("\xff\xd8", 2) + jpegSegment("\xff\xdb", QByteArray(1, '\0') + QByteArray(64, '\x01')) +
           jpegSegment("\xff\xc2", frame) + jpegSegment("\xff\xc4", dcTable);
}

// A first pass over the DC coefficients of every channel, of 80 bytes: the decoder fills in what the data does not
// reach, and passes over every block of the picture all the same.
QByteArray dcScan(int components)
{
    QByteArray scan(1, char(components));
    for (int c = 1; c <= components; ++c)
        scan.append(char(c)).append('\0');
    scan += QByteArray(3, '\0'); // DC coefficients only
    return jpegSegment("\xff\xda", scan) + QByteArray(80, '\0');
}

QByteArray progressiveJpeg(quint16 width, quint16 height, int components, bool halfChroma, int scans)
{
    return progressiveJpegHead(width, height, components, halfChroma) + dcScan(components).repeated(scans) +
           QByteArray("\xff\xd9", 2);
}

} // namespace

QByteArray pngClaiming(quint32 side)
{
    return png(side, side, QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
}

QByteArray blackPng(quint32 width, quint32 height)
{
    return png(width, height, zlibZeros(qint64(height) * (1 + 4 * qint64(width))));
}

QByteArray progressiveJpegClaiming(quint16 width, quint16 height, int components)
{
    return progressiveJpeg(width, height, components, false, 1);
}

QByteArray progressiveJpegRescanned(quint16 side, int scans)
{
    return progressiveJpeg(side, side, 1, false, scans);
}

QByteArray progressiveJpegHidingScans(quint16 side, int hidden)
{
    // A restart after every block: libjpeg looks for a restart marker right after the first scan's first block, and
    // finds the marker.
    const QByteArray restartInterval = jpegSegment("\xff\xdd", bigEndian(quint16(1)));
    return progressiveJpegHead(side, side, 1, false) + restartInterval + dcScan(1) +
           jpegSegment("\xff\x97", dcScan(1).repeated(hidden)) + QByteArray("\xff\xd9", 2);
}

QByteArray progressivePhotoJpeg(quint16 width, quint16 height)
{
    return progressiveJpeg(width, height, 3, true, 10);
}

} // namespace korvan::gateway::testing
