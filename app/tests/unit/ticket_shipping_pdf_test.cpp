/*
 * Checks the transport document by reading real PDFs back with poppler's command line tools, not
 * by inspecting the drawing code. A test builds sample content, lets the service or the printer
 * produce the file, and WrittenDdt puts the bytes in a temporary folder where the tools extract
 * text, list fonts and render pages. The tools must be installed and on the path, or every test
 * that uses WrittenDdt fails. Weight formatting and file naming are plain functions and are tested
 * on their own.
 */
#include "core/printing/print_target.h"
#include "features/attachments/models/attachment_storage_paths.h"
#include "features/tickets/data/ticket_shipping_pdf_service.h"
#include "features/tickets/data/tickets_shipping_repository.h"
#include "features/tickets/ui/ddt_printers.h"

#include "ddt_samples.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// The PDF on disk and read back with poppler's tools.
class WrittenDdt
{
public:
    // Writes the bytes out at once. The file object closes when this body ends, so the tools see
    // the complete document.
    explicit WrittenDdt(const QByteArray &pdf) : m_path(m_folder.filePath(u"ddt.pdf"_s))
    {
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
    }

    // First and last page are the same, so the text is that of one page, and "-" sends it to
    // standard output. Runs of blanks and line breaks become single blanks, and the texts searched
    // for are written to match.
    [[nodiscard]] QString pageText(int page) const
    {
        // Lines joined: a long cell wraps wherever the column's width ends.
        return run(u"pdftotext"_s, {u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), m_path, u"-"_s})
            .simplified();
    }
    [[nodiscard]] QString fonts() const { return run(u"pdffonts"_s, {m_path}); }

    // Renders every page to PNG; answers how many images came out.
    [[nodiscard]] int renderedPages() const
    {
        // A low resolution is enough, since the images are counted and not looked at.
        run(u"pdftoppm"_s, {u"-r"_s, u"30"_s, u"-png"_s, m_path, m_folder.filePath(u"page"_s)});
        return int(QDir(m_folder.path()).entryList({u"page*.png"_s}).size());
    }

private:
    // Waits up to 20 seconds and expects exit code 0, so a missing tool or a damaged PDF fails the
    // test with the program's name.
    static QString run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(20000)) << program.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << program.toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Must stay above m_path, which is built from it: members are initialised in the order they
    // are declared. The folder and its files go when the object does.
    QTemporaryDir m_folder;
    QString m_path;
};

// Lists the texts that each page has to repeat: parties, number, date, table head, footer and
// signatures. The page counter is built from the arguments, so page 1 of 2 has to read "Pagina 1
// di 2".
void expectPageFrame(const QString &text, int page, int pages)
{
    for (const QString &piece :
         {u"DOCUMENTO DI TRASPORTO (D.D.T.)"_s, u"DESTINATARIO:"_s, u"Telefonia Rossi"_s, u"Laboratorio Centrale"_s,
          u"Numero: DDT 12/2025"_s, u"Data: 05/03/2025"_s, u"Causale: Riparazione esterna"_s, u"Prodotto"_s,
          u"Difetto"_s, u"Q.tà"_s, u"Colli: 2"_s, u"Firma Mittente"_s, u"Firma Vettore (Corriere)"_s,
          u"Firma Destinatario"_s, u"Pagina %1 di %2"_s.arg(page).arg(pages)})
        EXPECT_TRUE(text.contains(piece)) << "page " << page << " lacks " << piece.toStdString();
}

TEST(TicketShippingPdf, OneTicketFitsOnePageWithDefaultsForWhatIsMissing)
{
    DdtContent ddt = sampleDdt(1);
    // Takes model and reference away to bring out the replacement texts, which appear together in
    // one row.
    ddt.tickets.front().targetModelName.reset();
    ddt.tickets.front().referenceId.reset();
    const TicketShippingPdfService service;
    EXPECT_EQ(service.pageCount(ddt), 1);
    const WrittenDdt written(service.generateDdt(ddt));
    const QString text = written.pageText(1);
    expectPageFrame(text, 1, 1);
    EXPECT_TRUE(text.contains(u"Modello sconosciuto - Rif. Ticket Sconosciuto"_s));
    EXPECT_TRUE(text.contains(u"Peso: - Kg"_s));
    EXPECT_TRUE(text.contains(u"Aspetto: Scatola"_s));
    EXPECT_TRUE(text.contains(u"Via Roma 15"_s));
    EXPECT_TRUE(text.contains(u"10100 Torino (TO)"_s));
    EXPECT_TRUE(text.contains(u"P.IVA: 01234567890"_s));
    // A search and not an exact match, because pdffonts lists more than the name and may put a
    // subset prefix before it.
    EXPECT_TRUE(written.fonts().contains(u"LiberationSans"_s));
    EXPECT_EQ(written.renderedPages(), 1);
}

TEST(TicketShippingPdf, ALongListRepeatsHeaderTableHeadAndFooterOnEveryPage)
{
    const TicketShippingPdfService service;
    // Looks for the smallest number of tickets that no longer fits on one page, so the test keeps
    // working when row heights or margins change. It also means that just the end of the list runs
    // over to page two.
    int count = 1;
    while (service.pageCount(sampleDdt(count)) < 2)
        ++count;
    DdtContent ddt = sampleDdt(count);
    ddt.document.weight = 3;
    ddt.document.notes = u"Busta"_s;
    const WrittenDdt written(service.generateDdt(ddt));
    for (int page = 1; page <= 2; ++page) {
        const QString text = written.pageText(page);
        expectPageFrame(text, page, 2);
        EXPECT_TRUE(text.contains(u"Peso: 3.0 Kg"_s)) << page;
        EXPECT_TRUE(text.contains(u"Aspetto: Busta"_s)) << page;
    }
    // Every row once, the last one on the second page.
    EXPECT_EQ(written.pageText(1).count(u"Rif. Ticket"_s) + written.pageText(2).count(u"Rif. Ticket"_s), count);
    // The blank after the number matters: without it, T-1 would also be found in T-12.
    EXPECT_TRUE(written.pageText(2).contains(u"iPhone 13 - Rif. Ticket T-%1 "_s.arg(count)));
    EXPECT_EQ(written.renderedPages(), 2);
}

// A whole number gains ".0", while longer fractions keep their digits: 0.125 is not rounded to
// 0.1.
TEST(TicketShippingPdf, WeightsAreWrittenWithAtLeastOneDecimal)
{
    EXPECT_EQ(TicketShippingPdfService::weightText(3), u"3.0"_s);
    EXPECT_EQ(TicketShippingPdfService::weightText(2.5), u"2.5"_s);
    EXPECT_EQ(TicketShippingPdfService::weightText(0.125), u"0.125"_s);
}

// Takes the printer's path instead of generateDdt, with a file as the target, and expects the same
// page and texts.
TEST(TicketShippingPdf, PrintedToAFileTheDocumentKeepsItsPagesAndTexts)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"printed.pdf"_s);
    const auto service = std::make_shared<TicketShippingPdfService>();
    TargetDdtPrinter printer(service, std::make_shared<FilePrintTarget>(path));
    DdtContent ddt = sampleDdt(1);
    ddt.document.weight = 2.5;
    // This name labels the print job; where the file lands was settled by the path given to the
    // target.
    printer.print(ddt, u"DDT_DDT 12/2025.pdf"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const WrittenDdt written(file.readAll());
    const QString text = written.pageText(1);
    expectPageFrame(text, 1, 1);
    EXPECT_TRUE(text.contains(u"Peso: 2.5 Kg"_s));
    EXPECT_EQ(written.renderedPages(), 1);
}

// A typed number only ever names the file: its slashes cannot open a folder of the bucket.
TEST(TicketShippingPdf, TheFileNameTakesTheNumberWithoutSlashesOrBlanks)
{
    // Pairs a number as typed with the file name expected from it.
    struct Case
    {
        QString number;
        QString fileName;
    };
    // Slashes and blanks each become one underscore and dots stay, so "/ " in the last case turns
    // into two underscores.
    const std::vector<Case> cases{{u"DDT 12/2025"_s, u"DDT_DDT_12_2025.pdf"_s},
                                  {u"7"_s, u"DDT_7.pdf"_s},
                                  {u"../../altra/ 1"_s, u"DDT_.._.._altra__1.pdf"_s}};
    for (const Case &c : cases) {
        const QString name = TicketsShippingRepository::pdfFileName(c.number);
        EXPECT_EQ(name, c.fileName);
        const QString path =
            AttachmentPaths::uploadPath(u"company"_s, AttachmentParentType::shippingDocument, u"doc"_s, 1, name);
        EXPECT_TRUE(path.startsWith(u"company/shippingDocument/doc/1_"_s)) << path.toStdString();
        // The three slashes are those after company, type and document id; a fourth would mean the
        // number had added a folder.
        EXPECT_EQ(path.count(u'/'), 3) << path.toStdString();
    }
}

} // namespace
} // namespace korvan::testing
