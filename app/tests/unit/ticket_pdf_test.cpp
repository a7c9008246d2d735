/*
 * Builds a ticket's receipt and label from one sample ticket and company, then checks the finished
 * PDFs from outside: page size, extracted text, fonts, printed pixels and scanned codes. The
 * company reaches TicketPdfService through a callable, so a test varies the paper by varying the
 * company. Tests on TicketPdfTest read pages through its probe and are skipped when a tool is
 * missing; the text, dialog and module tests use plain TEST and run without those tools. The last
 * tests cover where a print goes: a given QPrinter, a file named in the environment, or a dialog.
 */
#include "core/di/service_locator.h"
#include "core/modules/feature_module.h"
#include "core/printing/print_target.h"
#include "features/company/models/company_model.h"
#include "features/tickets/data/ticket_pdf_label.h"
#include "features/tickets/data/ticket_pdf_service.h"
#include "features/tickets/data/ticket_pdf_texts.h"
#include "features/tickets/models/ticket_model.h"
#include "features/tickets/ui/ticket_pdf_printer.h"
#include "modal_script.h"
#include "pdf_probe.h"
#include "pdf_support/qt_printer.h"
#include "rome_time.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

const QString kTicketId = u"3f2a9c1e-5b7d-4e21-9a0c-6d8e4f1b2a37"_s;
// Both codes are unlike any other sample text, so finding one on a page can only mean that the
// document printed it.
const QString kTargetCode = u"TGT-PIN-482915"_s;
const QString kSourceCode = u"SRC-PATTERN-L7Z"_s;

// Leaves the label settings and the disclaimer alone, so documents made from this company use the
// default stock and the standard conditions. Tests that need other values change their own copy.
CompanyModel sampleCompany()
{
    CompanyModel company;
    company.name = u"Telefonia Rossi Srl"_s;
    company.address = u"Via Roma 12"_s;
    company.city = u"Napoli"_s;
    company.email = u"negozio@rossi.example.it"_s;
    company.phone = u"081 555 1234"_s;
    company.vatId = u"01234567890"_s;
    return company;
}

TicketModel sampleTicket()
{
    TicketModel ticket;
    ticket.id = kTicketId;
    ticket.referenceId = u"T-2025-0042"_s;
    ticket.createdAt = QDateTime(QDate(2025, 3, 5), QTime(10, 30));
    CustomerModel customer;
    customer.name = u"Mario Bianchi"_s;
    customer.phoneNumber = u"333 1234567"_s;
    ticket.customer = customer;
    ticket.request = u"Schermo rotto, sostituire il display"_s;
    ticket.includedAccessories = u"Cover e caricatore"_s;
    ticket.warrantyType = WarrantyType::internalWarranty;
    ticket.publicNotes = u"Pronto in tre giorni"_s;
    ticket.internalNotes = u"Ricambio da ordinare"_s;
    ticket.targetPassword = kTargetCode;
    ticket.sourcePassword = kSourceCode;
    return ticket;
}

TicketPdfService serviceFor(const CompanyModel &company)
{
    // The lambda keeps its own copy of the company, so the returned service stays valid after a
    // temporary argument such as c.company() is gone.
    return TicketPdfService([company] { return company; });
}

// A company's label settings and the page they give, in points.
struct LabelCase
{
    std::optional<double> width;
    std::optional<double> height;
    bool vertical;
    QSizeF points;

    [[nodiscard]] CompanyModel company() const
    {
        CompanyModel company = sampleCompany();
        company.labelWidth = width;
        company.labelHeight = height;
        company.isLabelVertical = vertical;
        return company;
    }
};

// An unset size gives the same page as 62 x 29, and a missing height alone is filled in with 29.
// The last row shows that the default stock is turned as well.
const LabelCase kLabelCases[] = {
    {std::nullopt, std::nullopt, false, QSizeF(175.75, 82.20)},
    {62, std::nullopt, false, QSizeF(175.75, 82.20)},
    {62, 29, false, QSizeF(175.75, 82.20)},
    {54, 101, true, QSizeF(286.30, 153.07)},
    {54, 101, false, QSizeF(153.07, 286.30)},
    {std::nullopt, std::nullopt, true, QSizeF(82.20, 175.75)},
};

// How many times each text is printed on the page: twice when both halves carry it, never for a secret.
struct Occurrence
{
    QString text;
    qsizetype count;
};

void expectOccurrences(const QString &page, std::initializer_list<Occurrence> expected)
{
    // QString::count is case sensitive and counts overlapping matches. A run of 101 dashes would
    // hold the 100-dash string twice, so an expected count of 1 also fixes the length of the cut
    // line.
    for (const Occurrence &e : expected)
        EXPECT_EQ(page.count(e.text), e.count) << e.text.toStdString() << "\n" << page.toStdString();
}

class TicketPdfTest : public ::testing::Test
{
protected:
    // A skip raised in SetUp also keeps the test body from running, so the bodies can start the
    // command line tools without checking for them again.
    void SetUp() override
    {
        if (const QString missing = korvan::testing::PdfProbe::missingTool(); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString() << " is not installed (poppler-utils, zbar-tools)";
    }

    // Each call saves under the same file name and hands back the extracted text, so a test may
    // call it several times and compare the strings, but must not count on an earlier PDF still
    // being there.
    QString receiptText(const TicketModel &ticket, const CompanyModel &company = sampleCompany())
    {
        return m_probe.text(m_probe.save(serviceFor(company).generateTicketReceipt(ticket), u"receipt.pdf"_s));
    }

    korvan::testing::PdfProbe m_probe;
};

} // namespace

TEST(TicketPdfTextsTest, DateJobNameAndConditionsFollowTheTicketAndTheCompany)
{
    // Declared before the dates because QDateTime(QDate, QTime) takes local time. Rome is one hour
    // ahead of UTC in March, so 00:30 on 5 March is stored as 23:30 on 4 March, and the expected
    // text shows it is turned back before printing.
    const korvan::testing::RomeTime rome;
    TicketModel ticket = sampleTicket();
    // Half past midnight in Rome is still the day before in UTC: the store's own day is printed.
    ticket.createdAt = QDateTime(QDate(2025, 3, 5), QTime(0, 30)).toUTC();
    EXPECT_EQ(ticket_pdf::creationDate(ticket), u"2025-03-05"_s);
    ticket.createdAt.reset();
    EXPECT_EQ(ticket_pdf::creationDate(ticket), QString());

    EXPECT_EQ(ticket_pdf::jobName(ticket), u"Ricevuta_T-2025-0042.pdf"_s);
    // Without a reference the job name keeps its prefix and extension, with nothing between them.
    ticket.referenceId.reset();
    EXPECT_EQ(ticket_pdf::jobName(ticket), u"Ricevuta_.pdf"_s);

    const QString standard = u"Firma per accettazione delle condizioni di riparazione."_s;
    // A disclaimer of nothing but spaces counts as unset, so a company that blanked the field
    // still prints the standard sentence. Any other text replaces that sentence whole.
    const struct
    {
        std::optional<QString> disclaimer;
        QString printed;
    } cases[] = {
        {std::nullopt, standard},
        {u"   "_s, standard},
        {u"Il negozio non risponde dei dati."_s, u"Il negozio non risponde dei dati."_s},
    };
    for (const auto &c : cases) {
        CompanyModel company;
        company.ticketDisclaimer = c.disclaimer;
        EXPECT_EQ(ticket_pdf::disclaimer(company), c.printed) << c.printed.toStdString();
    }
}

TEST(TicketPdfTextsTest, TheLabelStockIsTheCompanysTurnedWhenVertical)
{
    for (const LabelCase &c : kLabelCases) {
        const LabelStock stock = ticketLabelStock(c.company());
        // The tolerance covers just the rounding of the expected points to two decimals; the
        // looser 0.5 in the PDF tests is for sizes read back from a file.
        EXPECT_NEAR(stock.pageWidth(), c.points.width(), 0.01) << c.points.width();
        EXPECT_NEAR(stock.pageHeight(), c.points.height(), 0.01) << c.points.width();
    }
}

TEST_F(TicketPdfTest, TheReceiptHasBothHalvesBothCodesAndNoUnlockCode)
{
    const QString pdf = m_probe.save(serviceFor(sampleCompany()).generateTicketReceipt(sampleTicket()), u"r.pdf"_s);
    const QSizeF size = m_probe.pageSize(pdf);
    EXPECT_NEAR(size.width(), 595.28, 0.5);
    EXPECT_NEAR(size.height(), 841.89, 0.5);
    // One code per half, both holding the plain ticket id, so either half leads back to the same
    // ticket.
    EXPECT_EQ(m_probe.scannedCodes(pdf, 200), QStringList({kTicketId, kTicketId}));

    const QString text = m_probe.text(pdf);
    // A count of 2 means that both halves carry the text and 1 that a single half does. Public and
    // internal notes are each printed once, so a count of 2 there would mean that a note had
    // reached the other half too. The two unlock codes must be absent from the whole page.
    expectOccurrences(text, {
                                {u"RICEVUTA CLIENTE"_s, 1},
                                {u"COPIA INTERNA NEGOZIO"_s, 1},
                                {u"Telefonia Rossi Srl"_s, 2},
                                {u"Via Roma 12, Napoli - negozio@rossi.example.it - 081 555 1234"_s, 1},
                                {u"P.IVA: 01234567890"_s, 1},
                                {u"Rif: T-2025-0042"_s, 2},
                                {u"Data: 2025-03-05"_s, 2},
                                {u"Mario Bianchi"_s, 2},
                                {u"TELEFONO"_s, 2},
                                {u"333 1234567"_s, 2},
                                {u"CONTATTO ALTERNATIVO"_s, 0},
                                {u"Schermo rotto, sostituire il display"_s, 2},
                                {u"Cover e caricatore"_s, 2},
                                {u"Garanzia interna"_s, 2},
                                {u"Pronto in tre giorni"_s, 1},
                                {u"NOTE INTERNE (PRIVATE)"_s, 1},
                                {u"Ricambio da ordinare"_s, 1},
                                {u"Grazie per averci scelto!"_s, 1},
                                {u"CONDIZIONI E LIBERATORIA:"_s, 1},
                                {u"Firma per accettazione delle condizioni di riparazione."_s, 1},
                                {u"Firma del Cliente per accettazione"_s, 1},
                                {QString(100, u'-'), 1},
                                {kTargetCode, 0},
                                {kSourceCode, 0},
                            });

    // The font names are read from the PDF itself, so a silent substitution by another font fails
    // here even when the text is right.
    const QString fonts = m_probe.fonts(pdf);
    EXPECT_TRUE(fonts.contains(u"Roboto-Bold"_s)) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(u"Roboto-Regular"_s)) << fonts.toStdString();
}

// The first word of each of the copy's lines in the header, printed: its first letters have ink, so none
// was cut at the left of its column. Word places come from the text layer, ink from the page printed at 144 dpi.
TEST_F(TicketPdfTest, TheCopysTitleAndReferenceArePrintedWhole)
{
    CompanyModel company = sampleCompany();
    // A name this long puts the header under pressure: the title and reference share it with the
    // company's text and must still keep their full width.
    company.name = u"Telefonia Rossi di Mario Rossi e Figli Societa a Responsabilita Limitata"_s;
    const QString pdf = m_probe.save(serviceFor(company).generateTicketReceipt(sampleTicket()), u"header.pdf"_s);
    const QString boxes = m_probe.path(u"header.html"_s);
    // Writes every word with its box in points. The steps up to the loop use ASSERT because the
    // measuring below needs both the box file and the picture.
    ASSERT_EQ(QProcess::execute(u"pdftotext"_s, {u"-bbox"_s, pdf, boxes}), 0);
    const QString picture = m_probe.path(u"header"_s);
    // With -singlefile the picture gets no page number in its name, which is why the path below is
    // just the given name plus .png.
    ASSERT_EQ(QProcess::execute(u"pdftoppm"_s, {u"-r"_s, u"144"_s, u"-png"_s, u"-singlefile"_s, pdf, picture}), 0);
    const QImage page(picture + u".png"_s);
    ASSERT_FALSE(page.isNull());
    QFile file(boxes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString layer = QString::fromUtf8(file.readAll());
    // Captures 1 to 4 are the left, top, right and bottom of the word's box, and capture 5 is its
    // text.
    const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    // A point is 1/72 inch, so at 144 dots per inch it covers two pixels: a word starting at 300.5
    // points starts at pixel 601. This must stay in step with the -r value given to pdftoppm.
    constexpr double kScale = 144.0 / 72.0;
    int checked = 0;
    for (auto found = word.globalMatch(layer); found.hasNext();) {
        const QRegularExpressionMatch match = found.next();
        const QString text = match.captured(5);
        if (text != u"COPIA"_s && text != u"RICEVUTA"_s && text != u"Rif:"_s)
            continue;
        ++checked;
        const double left = match.captured(1).toDouble() * kScale;
        const double top = match.captured(2).toDouble() * kScale;
        const double width = (match.captured(3).toDouble() - match.captured(1).toDouble()) * kScale;
        const double bottom = match.captured(4).toDouble() * kScale;
        int ink = 0;
        // The word's first tenth: the left edge of its first letter.
        for (int x = int(left); x < int(left + width / 10) + 1; ++x)
            for (int y = int(top); y < int(bottom); ++y)
                ink += qGray(page.pixel(x, y)) < 160 ? 1 : 0;
        EXPECT_GT(ink, 20) << text.toStdString() << " lost its first letter";
    }
    // Two titles and two references make four. Without this count the test would pass unnoticed if
    // no word matched, since the loop would then check nothing.
    EXPECT_EQ(checked, 4) << "both halves' title and reference";
}

// The company's lines print whole: its name to the final full stop on both halves, and every part of the contact
// line on one line, the phone number to its last digit, also when a long address and number need a second line.
TEST_F(TicketPdfTest, TheCompanysNameAndContactLinePrintWhole)
{
    // The short row fits on one line and the long one has to wrap. A part broken across two lines
    // would have a line break inside it in the extracted text and be counted 0 times.
    const struct
    {
        QString address;
        QString phone;
    } cases[] = {
        {u"Via Roma 12"_s, u"06 12345678"_s},
        {u"Via Giuseppe Garibaldi 128, scala B, interno 7"_s, u"+39 06 1234 5678 int. 214"_s},
    };
    for (const auto &c : cases) {
        CompanyModel company = sampleCompany();
        company.name = u"Telefonia Rossi S.r.l."_s;
        company.address = c.address;
        company.phone = c.phone;
        const QString text = receiptText(sampleTicket(), company);
        expectOccurrences(text, {
                                    {company.name, 2},
                                    {c.address + u", Napoli"_s, 1},
                                    {*company.email, 1},
                                    {c.phone, 1},
                                    {u"P.IVA: 01234567890"_s, 1},
                                });
    }
}

TEST_F(TicketPdfTest, MissingValuesPrintTheirStandInsAndTheCompanysConditionsReplaceTheStandardOnes)
{
    TicketModel ticket = sampleTicket();
    ticket.customer.reset();
    ticket.alternativePhoneNumber = u"347 7654321"_s;
    ticket.includedAccessories.reset();
    ticket.warrantyType.reset();
    ticket.publicNotes.reset();
    ticket.internalNotes.reset();
    // A ticket printed right after its first save has no creation date yet.
    ticket.createdAt.reset();
    CompanyModel company = sampleCompany();
    company.ticketDisclaimer = u"Il negozio non risponde dei dati non salvati."_s;

    const QString text = receiptText(ticket, company);
    expectOccurrences(text, {
                                {u"Cliente Sconosciuto"_s, 2},
                                {u"TELEFONO"_s, 0},
                                {u"CONTATTO ALTERNATIVO"_s, 2},
                                {u"347 7654321"_s, 2},
                                {u"Nessuno"_s, 2},
                                {u"Standard"_s, 2},
                                {u"Data: 2025"_s, 0},
                                {u"Data:"_s, 2},
                                {u"Il negozio non risponde dei dati non salvati."_s, 1},
                                {u"Firma per accettazione delle condizioni"_s, 0},
                            });
    // Both notes fall back to a dash: one for the customer's notes, one for the internal ones.
    EXPECT_TRUE(text.contains(QRegularExpression(u"NOTE\\s*\\n\\s*-\\s*\\n"_s))) << text.toStdString();

    // An unset warranty prints Standard, but an explicit noWarranty prints Fuori garanzia.
    // Likewise Nessuno stands for absent accessories only: a value that is present but empty
    // prints as empty.
    ticket.warrantyType = WarrantyType::noWarranty;
    ticket.includedAccessories = QString();
    const QString second = receiptText(ticket, company);
    EXPECT_EQ(second.count(u"Fuori garanzia"_s), 2) << second.toStdString();
    EXPECT_EQ(second.count(u"Nessuno"_s), 0) << second.toStdString();
}

TEST_F(TicketPdfTest, LongNotesStopAtWholeLinesAboveTheFooterAndTypedLineBreaksStay)
{
    TicketModel ticket = sampleTicket();
    // The sentence has 27 characters, so 5400 come before the end marker. The marker's absence
    // shows that the note was cut, and the closing line and signature, still counted once each,
    // show that it did not push them off the page.
    ticket.publicNotes = u"Nota lunga per il cliente. "_s.repeated(200) + u"FINE-NOTA"_s;
    ticket.internalNotes = u"Ricambio da ordinare\nChiamare il fornitore"_s;
    const QString text = receiptText(ticket);
    expectOccurrences(text, {
                                {u"FINE-NOTA"_s, 0},
                                {u"Grazie per averci scelto!"_s, 1},
                                {u"Firma del Cliente per accettazione"_s, 1},
                            });
    EXPECT_TRUE(text.contains(QRegularExpression(u"Ricambio da ordinare\\s*\\n\\s*Chiamare il fornitore"_s)))
        << text.toStdString();
}

TEST_F(TicketPdfTest, TheLabelTakesTheCompanysStockAndItsCodeScansToTheTicket)
{
    for (const LabelCase &c : kLabelCases) {
        // The same ticket goes on every stock, so each size and orientation must leave room for a
        // code that scans and for the reference, name and date.
        const QString pdf = m_probe.save(serviceFor(c.company()).generateLabelPdf(sampleTicket()), u"label.pdf"_s);
        const QSizeF size = m_probe.pageSize(pdf);
        EXPECT_NEAR(size.width(), c.points.width(), 0.5) << c.points.width();
        EXPECT_NEAR(size.height(), c.points.height(), 0.5) << c.points.width();
        EXPECT_EQ(m_probe.scannedCodes(pdf), QStringList{kTicketId}) << c.points.width();
        const QString text = m_probe.text(pdf);
        for (const QString &line : {u"T-2025-0042"_s, u"Mario Bianchi"_s, u"2025-03-05"_s})
            EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(kTargetCode) || text.contains(kSourceCode)) << text.toStdString();
    }

    TicketModel anonymous = sampleTicket();
    anonymous.customer.reset();
    const QString pdf = m_probe.save(serviceFor(sampleCompany()).generateLabelPdf(anonymous), u"anonymous.pdf"_s);
    EXPECT_TRUE(m_probe.text(pdf).contains(u"Cliente sconosciuto"_s)) << m_probe.text(pdf).toStdString();
}

TEST_F(TicketPdfTest, PrintingKeepsEachDocumentsOwnPageWhateverThePrinterProposes)
{
    const LabelCase vertical{54, 101, true, QSizeF(286.30, 153.07)};
    const TicketPdfService service = serviceFor(vertical.company());
    const struct
    {
        bool receipt;
        QSizeF points;
        int codes;
    } cases[] = {{true, QSizeF(595.28, 841.89), 2}, {false, vertical.points, 1}};
    for (const auto &c : cases) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The printer starts with a size that neither document uses, Letter for the receipt and A4
        // for the label. The page can only come out right if printing sets its own size.
        printer.setPageSize(QPageSize(c.receipt ? QPageSize::Letter : QPageSize::A4));
        const QString pdf = m_probe.path(u"printed.pdf"_s);
        printer.setOutputFileName(pdf);
        QtPrinter target(printer);
        ASSERT_TRUE(c.receipt ? service.printReceipt(target, sampleTicket())
                              : service.printLabel(target, sampleTicket()));
        // The name is read back from the test's own printer after printing. Labels go out under
        // the same Ricevuta_ name as receipts.
        EXPECT_EQ(printer.docName(), u"Ricevuta_T-2025-0042.pdf"_s);
        const QSizeF size = m_probe.pageSize(pdf);
        EXPECT_NEAR(size.width(), c.points.width(), 0.5) << c.receipt;
        EXPECT_NEAR(size.height(), c.points.height(), 0.5) << c.receipt;
        EXPECT_EQ(m_probe.scannedCodes(pdf, c.receipt ? 200 : 600), QStringList(c.codes, kTicketId)) << c.receipt;
    }
}

TEST_F(TicketPdfTest, AScriptedRunPrintsToItsFileAndATicketWithoutIdPrintsNothing)
{
    const QString file = m_probe.path(u"scripted.pdf"_s);
    // The variable is set only while forThisRun builds the printer. The prints further down still
    // reach the file, so the target is chosen at that moment, and unsetting it here keeps it away
    // from later tests in the same process.
    qputenv("KORVAN_TICKET_PRINT_FILE", file.toUtf8());
    const auto documents = std::make_shared<TicketPdfService>(sampleCompany);
    const std::shared_ptr<TicketPdfPrinter> printer = TicketPdfPrinter::forThisRun(documents);
    qunsetenv("KORVAN_TICKET_PRINT_FILE");

    // These refusals come before the successful prints because the check is that no file exists at
    // all.
    TicketModel unsaved = sampleTicket();
    unsaved.id.reset();
    EXPECT_FALSE(printer->printReceipt(unsaved));
    EXPECT_FALSE(printer->printLabel(unsaved));
    EXPECT_FALSE(QFile::exists(file));

    ASSERT_TRUE(printer->printReceipt(sampleTicket()));
    EXPECT_TRUE(m_probe.text(file).contains(u"COPIA INTERNA NEGOZIO"_s));
    // Printed to the same path as the receipt. The label's page size and the single code show that
    // it replaced the receipt and was not added to it.
    ASSERT_TRUE(printer->printLabel(sampleTicket()));
    const QSizeF size = m_probe.pageSize(file);
    EXPECT_NEAR(size.width(), 175.75, 0.5);
    EXPECT_NEAR(size.height(), 82.20, 0.5);
    EXPECT_EQ(m_probe.scannedCodes(file), QStringList{kTicketId});
}

TEST(TicketPdfDialogTest, ACancelledPrintDialogPrintsNothing)
{
    // The handlers must be in place before printing, as a modal dialog holds the call until it is
    // closed. Each print opens one dialog, so two handlers are given, and the titles record which
    // document asked first.
    TicketPdfPrinter printer(std::make_shared<TicketPdfService>(sampleCompany), std::make_shared<DialogPrintTarget>());
    QStringList titles;
    const auto cancel = [&titles](QDialog &dialog) {
        titles << dialog.windowTitle();
        dialog.reject();
    };
    const korvan::testing::ModalScript script({cancel, cancel});
    EXPECT_FALSE(printer.printReceipt(sampleTicket()));
    EXPECT_FALSE(printer.printLabel(sampleTicket()));
    EXPECT_EQ(titles, QStringList({u"Ricevuta A4"_s, u"Etichetta"_s}));
}

TEST(TicketPdfModuleTest, TheTicketsModuleOffersTheDocumentsAndTheirPrinter)
{
    ServiceLocator registry;
    registerModuleServices(featureModules(), registry);
    EXPECT_TRUE(registry.isRegistered<TicketPdfService>());
    EXPECT_TRUE(registry.isRegistered<TicketPdfPrinter>());
    // With the variable unset, the run's target is the one that shows a dialog. This relies on the
    // scripted test having removed the variable and on the environment not defining it.
    EXPECT_NE(dynamic_cast<DialogPrintTarget *>(PrintTarget::forThisRun("KORVAN_TICKET_PRINT_FILE").get()), nullptr);
}
