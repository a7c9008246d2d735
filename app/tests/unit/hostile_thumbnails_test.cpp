// Tiles of files without a stored preview decode the file itself: a hostile picture, which the stack refused to
// preview, must not hold the desktop's memory or leave its tile loading.

#include "core/theme/korvan_theme.h"
#include "features/attachments/ui/attachment_tile.h"
#include "features/attachments/ui/thumbnail_cache.h"
#include "features/attachments/ui/thumbnail_loader.h"
#include "holder_test_support.h"

#include "hostile_pictures.h"
#include "run_task.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace gateway::testing;
using testing::settle;

// The most memory the process has held at once since the peak was last reset (Linux's VmHWM), in bytes.
qint64 peakResidentBytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

void resetPeakResident()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct StoredFile
{
    QString name;
    QString extension;
    QByteArray content;
};

// Each file stored under its name, and no preview made for it.
AttachmentServices servicesStoring(const std::vector<StoredFile> &files)
{
    return {
        .download =
            [&files](QString path, Bucket) {
                return testing::atOnce([&files, path] {
                    const auto file = std::find_if(files.begin(), files.end(), [&path](const StoredFile &candidate) {
                        return path == candidate.name;
                    });
                    return file == files.end() ? QByteArray() : file->content;
                });
            },
        .thumbnails = std::make_shared<ThumbnailCache>(),
    };
}

// A tile for each file, side by side in a window, loading from the moment it is made; and the most memory the process
// has held meanwhile beyond what it held before.
class TileWindow final
{
public:
    explicit TileWindow(std::vector<StoredFile> files) : m_files(std::move(files)), m_services(servicesStoring(m_files))
    {
        applyKorvanTheme(m_window, korvanLightTheme());
        m_window.resize(int(m_files.size()) * 160, 200);
        m_window.show();
        resetPeakResident();
        m_before = peakResidentBytes();
        for (const StoredFile &file : m_files) {
            auto *tile = new AttachmentTile(m_services, &m_window);
            tile->setGeometry(int(m_tiles.size()) * 160, 0, 150, 187);
            tile->setAttachment(
                {.id = file.name, .name = u"foto"_s, .extension = file.extension, .storagePath = file.name}, false);
            tile->show();
            m_tiles.push_back(tile);
        }
    }

    [[nodiscard]] bool measuresMemory() const { return m_before > 0; }
    [[nodiscard]] qint64 peakGrowth() const { return peakResidentBytes() - m_before; }
    [[nodiscard]] bool loading() const
    {
        return std::any_of(m_tiles.begin(), m_tiles.end(),
                           [](const AttachmentTile *tile) { return tile->isLoading(); });
    }
    [[nodiscard]] const std::vector<AttachmentTile *> &tiles() const { return m_tiles; }
    [[nodiscard]] QWidget &window() { return m_window; }

private:
    const std::vector<StoredFile> m_files;
    const AttachmentServices m_services;
    QWidget m_window;
    std::vector<AttachmentTile *> m_tiles;
    qint64 m_before = 0;
};

// A JPEG with bytes just after its start marker that libjpeg reads past: a comment of length 0, or a marker byte
// followed by a zero.
QByteArray behind(const QByteArray &hiding, QByteArray jpeg)
{
    return jpeg.insert(2, hiding);
}

TEST(AttachmentTileTest, TilesOfHostilePicturesShowTheirIconsAndKeepTheWindowAnsweringInBoundedMemory)
{
    const QByteArray emptyComment = "\xff\xfe\x00\x00"_ba;
    const QByteArray strayZero = "\xff\x00"_ba;
    const std::vector<StoredFile> files{
        {u"progressive JPEG claiming 24,000 pixels a side"_s, u"jpg"_s, progressiveJpegClaiming(24000, 24000)},
        {u"whole PNG of 32,768 pixels a side"_s, u"png"_s, blackPng(32768, 32768)},
        {u"progressive JPEG of 20,000 scans"_s, u"jpg"_s, progressiveJpegRescanned(7900, 20000)},
        {u"progressive JPEG of 7,900 pixels a side hiding 690 scans behind a marker libjpeg drops"_s, u"jpg"_s,
         progressiveJpegHidingScans(7900, 690)},
        // 600 MB of coefficients each, 800 MB with four channels, behind what a layout reader may stop at.
        {u"colour JPEG of 10,000 pixels a side behind an empty comment"_s, u"jpg"_s,
         behind(emptyComment, progressiveJpegClaiming(10000, 10000, 3))},
        {u"colour JPEG of 10,000 pixels a side behind a stray zero"_s, u"jpg"_s,
         behind(strayZero, progressiveJpegClaiming(10000, 10000, 3))},
        {u"CMYK JPEG of 10,000 pixels a side behind an empty comment"_s, u"jpg"_s,
         behind(emptyComment, progressiveJpegClaiming(10000, 10000, 4))},
    };
    TileWindow shown(files);
    ASSERT_TRUE(shown.measuresMemory());
    // Asked as the tiles start loading, answered by the window's thread as they load.
    bool answered = false;
    QTimer::singleShot(0, &shown.window(), [&answered] { answered = true; });
    EXPECT_TRUE(settle([&shown] { return !shown.loading(); })) << "every tile settles on its icon within a second";
    EXPECT_TRUE(answered);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_FALSE(shown.tiles()[i]->hasPicture())
            << files[i].name.toStdString() << ": the file's icon, not a picture";
    EXPECT_LT(shown.peakGrowth(), 64LL * 1024 * 1024);
}

// A progressive photo sets aside all its coefficients before its first pixel, 72 MB for 24 megapixels with its
// colour at half resolution: a screenful of them is decoded a couple at a time, not one per core. Counted where the
// decodes run: the process's memory holds the sanitizers' own as well.
TEST(AttachmentTileTest, TilesOfAScreenfulOfLargePhotosAreDecodedAFewAtATime)
{
    std::vector<StoredFile> files;
    const QByteArray photo = progressivePhotoJpeg(6000, 4000);
    for (int i = 1; i <= 6; ++i)
        files.push_back({u"foto %1"_s.arg(i), u"jpg"_s, photo});
    TileWindow shown(files);
    // A guard, not a measurement: each photo takes its decoder a second or so.
    const QDeadlineTimer guard(std::chrono::minutes(2));
    while (shown.loading() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(shown.loading());
    for (const AttachmentTile *tile : shown.tiles())
        EXPECT_TRUE(tile->hasPicture());
    EXPECT_LE(mostThumbnailsMadeAtOnce(), kTilesDecodedAtOnce) << "more photos decoded at once than a screenful may";
}

} // namespace
} // namespace korvan
