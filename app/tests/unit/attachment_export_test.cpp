/*
 * Checks how attachments get their names on this computer, how a PDF or a photo becomes JPEG
 * pages, and how such images are joined into one A4 PDF. The inputs are made on the spot: pdfOf()
 * draws small PDFs in memory, encodedImage() supplies photos, and files go into a temporary folder
 * that disappears with the test. The joined PDF is judged by command-line tools started through
 * runTool(), so that test stops early where qpdf is missing.
 */
#include "core/data/app_exception.h"
#include "features/attachments/export/a4_pdf_writer.h"
#include "features/attachments/export/local_file_names.h"
#include "features/attachments/export/pdf_pages.h"

#include "encoded_images.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::encodedImage;

// ---- Names of files written on this computer ----------------------------------------------------

TEST(LocalFileNames, KeepEveryNameAPlainNameInsideTheFolder)
{
    // Separators are dropped; the name is not cut to its last part. "../../etc/passwd" first loses
    // its slashes, then its leading dots, and ends as "etcpasswd". A run of dots inside a name
    // shrinks to one, and a name with nothing left, such as "..", becomes "file".
    const struct
    {
        QString given;
        QString expected;
    } cases[] = {
        {u"Fattura.pdf"_s, u"Fattura.pdf"_s},
        {u"../../etc/passwd"_s, u"etcpasswd"_s},
        {u"..\\..\\Windows\\win.ini"_s, u"Windowswin.ini"_s},
        {u"a/b\\c"_s, u"abc"_s},
        {u"nome\u0000con\ncontrollo\t.jpg"_s, u"nomeconcontrollo.jpg"_s},
        {u"..."_s, u"file"_s},
        {u".."_s, u"file"_s},
        {u""_s, u"file"_s},
        {u"  spazi  "_s, u"spazi"_s},
        {u"C:doc?*.pdf"_s, u"Cdoc.pdf"_s},
        {u"scontrino..jpg"_s, u"scontrino.jpg"_s},
        {u".nascosto"_s, u"nascosto"_s},
    };
    QTemporaryDir folder;
    for (const auto &c : cases) {
        EXPECT_EQ(safeLocalFileName(c.given), c.expected) << c.given.toStdString();
        const QString path = pathInsideFolder(folder.path(), c.given);
        // Compares the parent folder of the result: a separator that survived would put the file
        // in a subfolder or outside, and the two paths would differ.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder.path()).absolutePath()) << c.given.toStdString();
    }
}

TEST(LocalFileNames, DownloadNameAddsTheExtensionOnlyWhenMissing)
{
    // The name's own ending is compared without regard to case or to a leading dot in the
    // extension. So "REPORT.PDF" with ".pdf" stays as it is, while "Fattura" with "PDF" gains the
    // extension in lower case. An empty extension adds nothing, not even a dot.
    const struct
    {
        QString name, extension, expected;
    } cases[] = {
        {u"Fattura"_s, u"PDF"_s, u"Fattura.pdf"_s},    {u"report.pdf"_s, u"pdf"_s, u"report.pdf"_s},
        {u"REPORT.PDF"_s, u".pdf"_s, u"REPORT.PDF"_s}, {u"foto"_s, u""_s, u"foto"_s},
        {u"foto"_s, u".jpg"_s, u"foto.jpg"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(downloadFileName(c.name, c.extension), c.expected) << c.name.toStdString();
}

TEST(LocalFileNames, SameNamesOfOneBatchAllArriveAndAFileAlreadyThereIsReplaced)
{
    // Only names of the same batch count as taken, and they are compared without case: the third
    // file, "DOC.pdf", clashes with "doc.pdf" and becomes "DOC (3).pdf". The file left from before
    // is not counted, so the first "doc.pdf" overwrites it.
    QTemporaryDir folder;
    {
        // The inner scope closes this file, and so flushes it, before the batch writes to the same
        // path.
        QFile old(folder.filePath(u"doc.pdf"_s));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("vecchio");
    }
    const WrittenFiles written = writeFilesIntoFolder(folder.path(), {{.bytes = "uno", .name = u"doc.pdf"_s},
                                                                      {.bytes = "due", .name = u"doc.pdf"_s},
                                                                      {.bytes = "tre", .name = u"DOC.pdf"_s},
                                                                      {.bytes = "quattro", .name = u"../fuori.jpg"_s}});
    EXPECT_TRUE(written.error.isEmpty());
    ASSERT_EQ(written.paths.size(), 4);
    const auto read = [&](const QString &name) {
        QFile file(folder.filePath(name));
        // A marker in place of empty bytes tells a missing file from one written empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<assente>");
    };
    EXPECT_EQ(read(u"doc.pdf"_s), "uno");
    EXPECT_EQ(read(u"doc (2).pdf"_s), "due");
    EXPECT_EQ(read(u"DOC (3).pdf"_s), "tre");
    EXPECT_EQ(read(u"fuori.jpg"_s), "quattro");
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).absoluteFilePath(u"../fuori.jpg"_s)));
}

TEST(LocalFileNames, AFailedWriteStopsAndCountsOnlyWhatWasWritten)
{
    // The target folder does not exist, so the first write fails. The failure comes back as text
    // in the result rather than as an exception, next to the list of files that did arrive.
    QTemporaryDir folder;
    const WrittenFiles written =
        writeFilesIntoFolder(folder.filePath(u"non-esiste"_s), {{.bytes = "uno", .name = u"a.pdf"_s}});
    EXPECT_TRUE(written.paths.isEmpty());
    EXPECT_FALSE(written.error.isEmpty());
}

// ---- Pages and PDFs -----------------------------------------------------------------------------

// A PDF whose pages have the given sizes in points, each page filled so that it renders to something.
QByteArray pdfOf(const std::vector<QSizeF> &pages)
{
    // The list must not be empty, since its first size sets up the document.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one point, so the square below measures 50 by 50
    // points.
    writer.setResolution(72);
    // The first page opens when the painter begins, so its size has to be set before that.
    writer.setPageLayout(QPageLayout(QPageSize(pages.front(), QPageSize::Point), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            // The size applies to the page opened next, so it has to be set before newPage().
            writer.setPageSize(QPageSize(pages[i], QPageSize::Point));
            writer.newPage();
        }
        painter.fillRect(QRectF(10, 10, 50, 50), Qt::red);
    }
    // Ending the painter completes the PDF in the buffer; without it the bytes returned would lack
    // the end of the document.
    painter.end();
    return bytes;
}

TEST(ExportPages, RenderSizeIsTwiceThePageBoundedAt1800)
{
    // 2000 x 1000 doubles to 4000 x 2000, so the longer side is cut to 1800 and the shorter
    // follows to 900. 595.28 x 841.89 doubles to 1190.56 x 1683.78, within the bound, and is
    // rounded to whole pixels. 900 x 900 lands exactly on the bound.
    EXPECT_EQ(exportRenderSize({2000, 1000}), QSize(1800, 900));
    EXPECT_EQ(exportRenderSize({600, 800}), QSize(1200, 1600));
    EXPECT_EQ(exportRenderSize({595.28, 841.89}), QSize(1191, 1684));
    EXPECT_EQ(exportRenderSize({900, 900}), QSize(1800, 1800));
}

TEST(ExportPages, APdfGivesOnePagePerPageAndAPhotoOne)
{
    // The middle page lies across, which the last check of this test relies on. The page number is
    // added to the name only when there are several pages: a PDF of one page keeps the plain name,
    // as a photo does.
    const QByteArray contract = pdfOf({{595, 842}, {842, 595}, {595, 842}});
    const struct
    {
        QByteArray bytes;
        QString extension;
        QStringList names;
    } cases[] = {
        {contract, u"pdf"_s, {u"Contratto_Pag_1"_s, u"Contratto_Pag_2"_s, u"Contratto_Pag_3"_s}},
        // Capitals do not make a PDF a photo.
        {contract, u"PDF"_s, {u"Contratto_Pag_1"_s, u"Contratto_Pag_2"_s, u"Contratto_Pag_3"_s}},
        {pdfOf({{595, 842}}), u".pdf"_s, {u"Contratto"_s}},
        {encodedImage({400, 300}, Qt::darkCyan, "JPEG"), u"jpg"_s, {u"Contratto"_s}},
    };
    for (const auto &c : cases) {
        const std::vector<ExportPage> pages = exportPagesOf(c.bytes, c.extension, u"Contratto"_s);
        QStringList names;
        for (const ExportPage &page : pages) {
            names << proposedPageName(page);
            EXPECT_FALSE(QImage::fromData(page.jpeg, "JPEG").isNull());
        }
        EXPECT_EQ(names, c.names) << c.extension.toStdString();
    }
    // The landscape page stays landscape.
    const std::vector<ExportPage> pages = exportPagesOf(contract, u"pdf"_s, u"Contratto"_s);
    const QImage second = QImage::fromData(pages[1].jpeg);
    EXPECT_GT(second.width(), second.height());
}

TEST(ExportPages, BytesThatAreNeitherAPdfNorAPhotoFailInItalian)
{
    // The same bytes go through the PDF branch and the photo branch. Each must raise an
    // AppException that names the file; an exception of another type is not caught here and fails
    // the test.
    for (const QString &extension : {u"pdf"_s, u"jpg"_s}) {
        try {
            (void)exportPagesOf("niente di leggibile", extension, u"rotto"_s);
            ADD_FAILURE() << "no failure for " << extension.toStdString();
        } catch (const AppException &error) {
            EXPECT_TRUE(error.message().contains(u"rotto"_s)) << error.message().toStdString();
        }
    }
}

// Runs a tool of the system and gives its standard output; the test is skipped when the tool is missing.
std::optional<QString> runTool(const QString &program, const QStringList &arguments, int *exitCode)
{
    // When the tool is missing, exitCode keeps the value it had before.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    *exitCode = process.exitCode();
    // Both streams are joined, so a complaint on the error stream also shows in the message of a
    // failed check.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

TEST(A4PdfWriter, WritesOneA4PageForEachImageThatQpdfAcceptsAndPopplerRenders)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"unito.pdf"_s);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("un file vecchio da sostituire");
    }
    // Three photos of different shapes and the two pages rendered from a PDF make the five pages
    // counted below. An old file already lies at the path, so the write also has to replace it.
    std::vector<QByteArray> images{encodedImage({600, 900}, Qt::darkCyan, "JPEG"),
                                   encodedImage({1600, 900}, Qt::darkRed, "JPEG"),
                                   encodedImage({800, 800}, Qt::darkCyan, "JPEG")};
    for (const ExportPage &page : exportPagesOf(pdfOf({{595, 842}, {842, 595}}), u"pdf"_s, u"x"_s))
        images.push_back(page.jpeg);
    writeA4Pdf(path, images);

    int exitCode = -1;
    const std::optional<QString> check = runTool(u"qpdf"_s, {u"--check"_s, path}, &exitCode);
    if (!check)
        GTEST_SKIP() << "qpdf is not installed";
    EXPECT_EQ(exitCode, 0) << check->toStdString();

    const std::optional<QString> info = runTool(u"pdfinfo"_s, {path}, &exitCode);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->contains(u"Pages:           5"_s)) << info->toStdString();
    // Qt writes the page box in whole points: A4's 595.28 x 841.89 becomes 595 x 842.
    EXPECT_TRUE(info->contains(u"595 x 842 pts (A4)"_s)) << info->toStdString();

    // Each page is rendered; the landscape photo (page 2) lies across the width, the portrait one fills
    // the height.
    const QString prefix = folder.filePath(u"pagina"_s);
    // At 20 dots per inch an A4 page is about 165 x 234 pixels, which keeps the pixel scan below
    // short. With fewer than ten pages the tool numbers its files with a single digit, as
    // contentBox() expects.
    runTool(u"pdftoppm"_s, {u"-r"_s, u"20"_s, u"-png"_s, path, prefix}, &exitCode);
    ASSERT_EQ(exitCode, 0);
    // Gives the smallest rectangle around all pixels darker than grey 200. The colours used fall
    // well below that: dark cyan has grey 84, dark red 44 and the red square of pdfOf() 87,
    // against 255 for white paper. An empty rectangle means a blank page.
    const auto contentBox = [&](int page) {
        const QImage image(u"%1-%2.png"_s.arg(prefix).arg(page));
        EXPECT_FALSE(image.isNull()) << page;
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 200)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect portrait = contentBox(1);
    const QRect landscape = contentBox(2);
    EXPECT_GT(portrait.height(), portrait.width());
    EXPECT_GT(landscape.width(), landscape.height());
    for (int page = 3; page <= 5; ++page)
        EXPECT_FALSE(contentBox(page).isEmpty()) << page;
}

TEST(A4PdfWriter, RefusesNothingToWriteAndAPlaceItCannotWriteWithoutLeavingAFile)
{
    // Three refusals: no images at all, a folder that does not exist, and bytes that are no JPEG.
    // For the first and the last the folder is there, so the test also checks that no half-written
    // file stays behind.
    QTemporaryDir folder;
    EXPECT_THROW(writeA4Pdf(folder.filePath(u"vuoto.pdf"_s), {}), AppException);
    EXPECT_FALSE(QFile::exists(folder.filePath(u"vuoto.pdf"_s)));
    EXPECT_THROW(writeA4Pdf(folder.filePath(u"manca/x.pdf"_s), {encodedImage({10, 10}, Qt::darkCyan, "JPEG")}),
                 AppException);
    EXPECT_THROW(writeA4Pdf(folder.filePath(u"rotto.pdf"_s), {QByteArray("non jpeg")}), AppException);
    EXPECT_FALSE(QFile::exists(folder.filePath(u"rotto.pdf"_s)));
}

} // namespace
} // namespace korvan
