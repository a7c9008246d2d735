// Tiles of files without a stored preview decode the file itself: a hostile picture, which the stack refused to
// preview, must not hold the desktop's memory or leave its tile loading.

#include "core/theme/korvan_theme.h"
#include "features/attachments/ui/attachment_tile.h"
#include "features/attachments/ui/thumbnail_cache.h"
#include "holder_test_support.h"

#include "hostile_pictures.h"
#include "run_task.h"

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

TEST(AttachmentTileTest, TilesOfHostilePicturesShowTheirIconsAndKeepTheWindowAnsweringInBoundedMemory)
{
    struct File
    {
        const char *what;
        QString extension;
        QByteArray content;
    };
    const std::vector<File> files{
        {"progressive JPEG claiming 24,000 pixels a side", u"jpg"_s, progressiveJpegClaiming(24000, 24000)},
        {"whole PNG of 32,768 pixels a side", u"png"_s, blackPng(32768, 32768)},
        {"progressive JPEG of 20,000 scans", u"jpg"_s, progressiveJpegRescanned(7900, 20000)},
    };
    // Each file is stored under its description, and no preview was made for it.
    const AttachmentServices services{
        .download =
            [&files](QString path, Bucket) {
                return testing::atOnce([&files, path] {
                    const auto file = std::find_if(files.begin(), files.end(),
                                                   [&path](const File &candidate) { return path == candidate.what; });
                    return file == files.end() ? QByteArray() : file->content;
                });
            },
        .thumbnails = std::make_shared<ThumbnailCache>(),
    };
    QWidget window;
    applyKorvanTheme(window, korvanLightTheme());
    window.resize(480, 200);
    window.show();
    resetPeakResident();
    const qint64 before = peakResidentBytes();
    ASSERT_GT(before, 0);
    std::vector<AttachmentTile *> tiles;
    for (const File &file : files) {
        auto *tile = new AttachmentTile(services, &window);
        tile->setGeometry(int(tiles.size()) * 160, 0, 150, 187);
        tile->setAttachment({.id = QString::fromUtf8(file.what),
                             .name = u"foto"_s,
                             .extension = file.extension,
                             .storagePath = QString::fromUtf8(file.what)},
                            false);
        tile->show();
        tiles.push_back(tile);
    }
    // Asked as the tiles start loading, answered by the window's thread as they load.
    bool answered = false;
    QTimer::singleShot(0, &window, [&answered] { answered = true; });
    EXPECT_TRUE(settle([&] {
        return std::none_of(tiles.begin(), tiles.end(), [](const AttachmentTile *tile) { return tile->isLoading(); });
    })) << "every tile settles on its icon within a second";
    EXPECT_TRUE(answered);
    for (std::size_t i = 0; i < tiles.size(); ++i)
        EXPECT_FALSE(tiles[i]->hasPicture()) << files[i].what << ": the file's icon, not a picture";
    EXPECT_LT(peakResidentBytes() - before, 64LL * 1024 * 1024);
}

} // namespace
} // namespace korvan
