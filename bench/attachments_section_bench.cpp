// Prints what the files card costs with a record of 200 files, photos and PDFs alternating, served from
// memory at once (the backend's own time is left out): from the card's creation to the thumbnails of the
// first screenful, then to every thumbnail once the form is scrolled to its end; this process's resident
// memory before and after, and the thumbnail cache's bytes against its budget, at the default budget and at
// a small one. Median of several runs.

#include "core/theme/korvan_theme.h"
#include "features/attachments/blocs/attachments_bloc.h"
#include "features/attachments/data/attachments_repository.h"
#include "features/attachments/ui/attachment_grid.h"
#include "features/attachments/ui/attachment_tile.h"
#include "features/attachments/ui/shared_attachments_section.h"
#include "features/attachments/ui/thumbnail_cache.h"
#include "startup_probe.h"

#include <supabase/client.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

using namespace korvan;
using namespace Qt::Literals::StringLiterals;

// Files alternate by index, so 200 gives 100 photos and 100 PDFs.
constexpr int kFiles = 200;
constexpr int kRuns = 3;

QByteArray photo(int seed)
{
    // Noise, so that thumbnails weigh what a real photo's do.
    QImage image(2000, 1500, QImage::Format_RGB32);
    // Unsigned arithmetic wraps modulo 2^32, so the same seed yields the same picture on each run:
    // seed 7 starts the state at 1401181144.
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            // The divisors keep red and green within a byte: x reaches 1999, which gives 249, and
            // y reaches 1499, which also gives 249. Blue takes the state's top eight bits, which
            // vary far better than the low bits of such a generator.
            line[x] = qRgb(x / 8, y / 6, int(state >> 24));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

QByteArray threePagePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one point, so with the zero margins set below the
    // text starts an inch from the paper's left edge.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    for (int page = 0; page < 3; ++page) {
        // The writer already stands on its first page when the painter begins; only the second and
        // third have to be asked for.
        if (page > 0)
            writer.newPage();
        painter.drawText(QPointF(72, 72), u"Contratto, pagina %1"_s.arg(page + 1));
        painter.fillRect(QRectF(72, 100, 400, 300), Qt::lightGray);
    }
    return bytes;
}

// Even indexes become photos and odd ones PDFs. The path's suffix matters beyond looks, because
// the download stub in measure chooses its bytes by it: file 3 is stored as
// c1/ticket/t1/3_file.pdf and gets the PDF.
std::vector<AttachmentModel> storedFiles()
{
    std::vector<AttachmentModel> files;
    for (int i = 0; i < kFiles; ++i) {
        const bool pdf = i % 2 == 1;
        files.push_back({.id = u"a%1"_s.arg(i),
                         .ticketId = u"t1"_s,
                         .name = u"file %1"_s.arg(i),
                         .extension = pdf ? u"pdf"_s : u"jpg"_s,
                         .storagePath = u"c1/ticket/t1/%1_file.%2"_s.arg(i).arg(pdf ? u"pdf"_s : u"jpg"_s),
                         .fileSize = 1000,
                         .companyId = u"c1"_s});
    }
    return files;
}

// Looks at the first `count` tiles in the grid's order, so `count` must not exceed their number. A
// count of zero is settled at once.
bool settled(const std::vector<AttachmentTile *> &tiles, std::size_t count)
{
    return std::all_of(tiles.begin(), tiles.begin() + std::ptrdiff_t(count),
                       [](const AttachmentTile *tile) { return !tile->isLoading(); });
}

// Has no time limit: a tile that stays loading keeps the program here. Events are handled in
// slices of at most 5 ms so that the condition is checked again soon.
void waitFor(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Figures of one pass. Both times start from the same instant, so allMs contains firstScreenMs.
struct Run
{
    qint64 firstScreenMs = 0;
    qint64 allMs = 0;
    long residentBeforeKb = 0;
    long residentAfterKb = 0;
    qsizetype cacheBytes = 0;
    qsizetype cacheCount = 0;
};

// Builds the whole card anew on each call, while the source bytes are static and made by the first
// call alone. They exist before memory is read and the clock starts, so encoding them weighs on
// neither figure.
Run measure(qsizetype budget)
{
    static const QByteArray photoBytes = photo(7);
    // Photos differ from one file to the next only by name here: the cache is keyed by file, so each is
    // made and kept on its own.
    static const QByteArray pdfBytes = threePagePdf();
    auto client = std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s);
    auto repository = std::make_shared<AttachmentsRepository>(client, [] { return std::optional<QString>(u"c1"_s); });
    auto bloc = std::make_shared<AttachmentsBloc>(
        repository, [] { return std::optional<QString>(u"c1"_s); }, std::nullopt, AttachmentParentType::ticket);
    // The list is handed to the bloc as an event, ahead of the section's creation, so no listing
    // request is part of the measured time.
    AttachmentsEvent listed = RemoteAttachmentsUpdatedEvent{.files = storedFiles()};
    bloc->add(std::move(listed));
    // A new cache for each run keeps one run from finding thumbnails made by the run before. It is
    // also held here, to be asked for its size at the end.
    auto cache = std::make_shared<ThumbnailCache>(budget);
    AttachmentServices services{
        .download = [](QString path, Bucket) -> QCoro::Task<QByteArray> {
            // Nothing is awaited, so the answer is ready as soon as it is asked for. The byte
            // arrays are static and need no capture, which leaves the coroutine independent of the
            // lambda object's lifetime.
            co_return path.endsWith(u".pdf"_s) ? pdfBytes : photoBytes;
        },
        .thumbnails = cache,
    };

    Run run;
    // In later runs this includes whatever earlier runs left resident in the process.
    run.residentBeforeKb = host::residentKilobytes();
    QElapsedTimer clock;
    clock.start();
    QScrollArea window;
    applyKorvanTheme(window, korvanLightTheme());
    window.resize(1280, 800);
    window.setWidgetResizable(true);
    // The scroll area takes ownership in setWidget, so the section goes when the window does, at
    // the end of the run.
    auto *section = new SharedAttachmentsSection({.label = u"Bench"_s}, bloc, services);
    window.setWidget(section);
    window.show();
    const std::vector<AttachmentTile *> &tiles = section->grid()->tiles();
    // The first screenful: the tiles whose top lies inside the window.
    const int gridTop = section->grid()->mapTo(section, QPoint()).y();
    // A tile's top is relative to the grid, and gridTop brings it into the section's coordinates,
    // which match the viewport's while nothing is scrolled. With gridTop 120 and a viewport 798
    // high, a tile at 670 counts (790) and one at 680 does not (800). The window must have been
    // shown first, for the geometry to be laid out.
    const std::size_t firstScreen = std::count_if(tiles.begin(), tiles.end(), [&](const AttachmentTile *tile) {
        return gridTop + tile->geometry().top() < window.viewport()->height();
    });
    waitFor([&] { return settled(tiles, firstScreen); });
    run.firstScreenMs = clock.elapsed();
    QScrollBar *bar = window.verticalScrollBar();
    // Moves one viewport height at a time and handles events at each stop, instead of jumping over
    // the middle of the list. The bar clamps the last step to its maximum, which ends the loop;
    // the maximum is read again each time, so a form that grows is still followed to its end.
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + window.viewport()->height());
        QCoreApplication::processEvents();
    }
    waitFor([&] { return settled(tiles, tiles.size()); });
    run.allMs = clock.elapsed();
    // Read while the window, its tiles and the cache are all still alive.
    run.residentAfterKb = host::residentKilobytes();
    run.cacheBytes = cache->bytesHeld();
    run.cacheCount = cache->count();
    return run;
}

// Takes its own copy, since sorting reorders it. The list must not be empty; three values give
// index 1, the middle one.
template<typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform plugin when constructed. A
    // platform already chosen in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    for (const qsizetype budget : {ThumbnailCache::kDefaultBudgetBytes, qsizetype(256 * 1024)}) {
        std::vector<Run> runs;
        for (int i = 0; i < kRuns; ++i)
            runs.push_back(measure(budget));
        // The two times are sorted apart, so their medians may come from different runs.
        std::vector<qint64> first, all;
        for (const Run &run : runs) {
            first.push_back(run.firstScreenMs);
            all.push_back(run.allMs);
        }
        const Run &firstRun = runs.front();
        const Run &last = runs.back();
        std::printf("attachments section, %d files (photos 2000x1500 and 3-page PDFs), cache budget %lld KB\n", kFiles,
                    static_cast<long long>(budget / 1024));
        std::printf("  first screenful of thumbnails: %lld ms (median of %d)\n", static_cast<long long>(median(first)),
                    kRuns);
        std::printf("  all %d thumbnails after scrolling: %lld ms\n", kFiles, static_cast<long long>(median(all)));
        std::printf("  resident memory: %ld KB before, %ld KB after the first run; %ld KB after the last\n",
                    firstRun.residentBeforeKb, firstRun.residentAfterKb, last.residentAfterKb);
        // Kilobytes are rounded down but the comparison is made in bytes: 262200 bytes against the
        // small budget of 262144 prints 256 KB on both sides and is still marked over.
        std::printf("  thumbnail cache: %lld KB in %lld entries, budget %lld KB%s\n",
                    static_cast<long long>(last.cacheBytes / 1024), static_cast<long long>(last.cacheCount),
                    static_cast<long long>(budget / 1024), last.cacheBytes <= budget ? "" : "  OVER BUDGET");
        // Overshooting fails the program at once, so a failure at the default budget leaves the
        // small one unmeasured.
        if (last.cacheBytes > budget)
            return 1;
    }
    return 0;
}
