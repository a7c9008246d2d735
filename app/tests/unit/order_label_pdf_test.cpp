/*
 * Follows an order label from its data to the printed page. Plain tests check the page measures
 * and the text lines. The fixture's tests then produce real PDF files and read them back with
 * command line tools, comparing page size, text and the scanned QR code. Most of them start from
 * the same sample label, changed where a case needs it. The last test checks that the services are
 * registered.
 */
#include "core/config/public_address.h"
#include "core/di/service_locator.h"
#include "core/modules/feature_module.h"
#include "features/company/models/company_model.h"
#include "features/customer_orders/data/customer_order_label_pdf_service.h"
#include "features/customer_orders/models/customer_order_model.h"
#include "features/customer_orders/ui/order_label_printer.h"
#include "pdf_support/qt_printer.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvan;
using namespace Qt::StringLiterals;

namespace {

// Ends with the same id that sampleLabel gives its order; the two must change together, because
// one test builds this link from the order's id.
const QString kLink = u"https://korvan.example.it/orders/form/6d1b2c3a-1111-4222-8333-944455556666"_s;

OrderLabelContent sampleLabel()
{
    OrderLabelContent label;
    label.orderId = u"6d1b2c3a-1111-4222-8333-944455556666"_s;
    label.customerName = u"Mario Rossi"_s;
    label.productDescription = u"Cover iPhone 15 Pro trasparente"_s;
    label.quantity = 2;
    // The spaces around the code are deliberate: the content keeps them, and the printed line
    // trims them.
    label.externalCode = u"  AB-1234 "_s;
    label.price = 1234.5;
    label.deepLinkUrl = kLink;
    return label;
}

// Goes through a company so that the measures, in millimetres, take the same path as stored
// settings.
OrderLabelStock stockOf(double width, double height, bool vertical)
{
    CompanyModel company;
    company.labelWidth = width;
    company.labelHeight = height;
    company.isLabelVertical = vertical;
    return OrderLabelStock::of(&company);
}

// The tool's standard output, or nothing when poppler-utils or zbar-tools are missing.
std::optional<QString> run(const QString &name, const QStringList &arguments)
{
    const QString tool = QStandardPaths::findExecutable(name);
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(tool, arguments);
    // Waits at most 30 seconds. The exit code is not read, so a tool that fails shows up as
    // missing or partial output in the checks that follow.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class OrderLabelPdfTest : public testing::Test
{
protected:
    // The file closes when the QFile goes out of scope on return, so its content is written out
    // before a tool opens the path.
    QString save(const QByteArray &pdf, const QString &name = u"label.pdf"_s)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        return path;
    }

    // pdfinfo's page size in points.
    QSizeF pageSize(const QString &pdf)
    {
        const std::optional<QString> info = run(u"pdfinfo"_s, {pdf});
        if (!info)
            return {};
        // Takes the two numbers from a line such as "Page size: 113.39 x 85.04 pts".
        const QRegularExpressionMatch match =
            QRegularExpression(u"Page size:\\s+([0-9.]+) x ([0-9.]+) pts"_s).match(*info);
        EXPECT_TRUE(match.hasMatch()) << info->toStdString();
        return QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
    }

    // The final dash sends the text to standard output, and -layout keeps the printed lines apart
    // as they stand on the page.
    QString text(const QString &pdf) { return run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}).value_or(QString()); }

    // What a scanner reads off the label printed at 600 dpi.
    QString scanned(const QString &pdf)
    {
        // Given without an extension: with -singlefile, pdftoppm adds .png and no page number,
        // which gives the name read below.
        const QString png = m_dir.filePath(u"label"_s);
        run(u"pdftoppm"_s, {u"-r"_s, u"600"_s, u"-png"_s, u"-singlefile"_s, pdf, png});
        // With --raw, zbarimg prints the content without the name of the code type; trimming
        // removes the line break after it.
        return run(u"zbarimg"_s, {u"--raw"_s, u"-q"_s, png + u".png"_s}).value_or(QString()).trimmed();
    }

    void requireTools()
    {
        for (const QString &tool : {u"pdfinfo"_s, u"pdftoppm"_s, u"pdftotext"_s, u"zbarimg"_s}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool.toStdString() << " is not installed (poppler-utils, zbar-tools)";
        }
    }

    // Removed with its files when the fixture goes away, so paths made here do not outlive their
    // test.
    QTemporaryDir m_dir;
};

} // namespace

TEST(OrderLabelStockTest, PageAndQrSideFollowTheCompanyStock)
{
    struct Case
    {
        std::optional<double> width;
        std::optional<double> height;
        bool vertical;
        double pageWidth;
        double pageHeight;
        double qrSide;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, 113.39, 85.04, 38.27},
        {std::nullopt, std::nullopt, true, 85.04, 113.39, 38.27},
        {40, std::nullopt, false, 113.39, 85.04, 38.27},
        {62, 29, false, 175.75, 82.20, 36.99},
        {102, 152, false, 289.13, 430.87, 45.35},
        {20, 15, false, 56.69, 42.52, 28.35},
    };
    for (const Case &c : cases) {
        CompanyModel company;
        company.labelWidth = c.width;
        company.labelHeight = c.height;
        company.isLabelVertical = c.vertical;
        const OrderLabelStock stock = OrderLabelStock::of(&company);
        EXPECT_NEAR(stock.pageWidth(), c.pageWidth, 0.01) << c.pageWidth;
        EXPECT_NEAR(stock.pageHeight(), c.pageHeight, 0.01) << c.pageHeight;
        EXPECT_NEAR(stock.qrSide(), c.qrSide, 0.01) << c.pageWidth;
    }
    // Without a company the stock equals a default one.
    EXPECT_EQ(OrderLabelStock::of(nullptr), OrderLabelStock());
}

// The first half has all the data, the second takes it away piece by piece.
TEST(OrderLabelContentTest, LinesShowOnlyWhatTheOrderHas)
{
    OrderLabelContent label = sampleLabel();
    EXPECT_EQ(label.nameLine(), u"Mario Rossi"_s);
    EXPECT_EQ(label.productLine(), u"Cover iPhone 15 Pro trasparente (x2)"_s);
    EXPECT_EQ(label.codeLine(), u"Cod: AB-1234"_s);
    // A no-break space stands before the euro sign; an ordinary space would make the comparison
    // fail.
    EXPECT_EQ(label.priceLine(), u"1.234,50\u00A0€"_s);
    EXPECT_EQ(label.qrText(), kLink);
    EXPECT_EQ(label.printJobName(), u"Etichetta_Ordine_Mario Rossi"_s);

    // Without a name the label reads Cliente, but the print job is named after the order id. A
    // quantity of 1 shows no count, a blank code and a zero price give empty lines, and without a
    // link the QR code carries the bare id.
    label.customerName.reset();
    label.quantity = 1;
    label.externalCode = u"   "_s;
    label.price = 0;
    label.deepLinkUrl.clear();
    EXPECT_EQ(label.nameLine(), u"Cliente"_s);
    EXPECT_EQ(label.productLine(), u"Cover iPhone 15 Pro trasparente"_s);
    EXPECT_EQ(label.codeLine(), QString());
    EXPECT_EQ(label.priceLine(), QString());
    EXPECT_EQ(label.qrText(), label.orderId);
    EXPECT_EQ(label.printJobName(), u"Etichetta_Ordine_6d1b2c3a-1111-4222-8333-944455556666"_s);
}

// Compares the whole content, so the public address, the form path and the id must join into
// exactly kLink.
TEST(OrderLabelContentTest, AnOrderAsHeldBecomesItsLabelWithItsPageLink)
{
    CustomerOrderModel order;
    order.id = u"6d1b2c3a-1111-4222-8333-944455556666"_s;
    CustomerModel customer;
    customer.name = u"Mario Rossi"_s;
    order.customer = customer;
    order.productDescription = u"Cover iPhone 15 Pro trasparente"_s;
    order.quantity = 2;
    order.externalCode = u"  AB-1234 "_s;
    order.price = 1234.5;
    const PublicAddress address(QUrl(u"https://korvan.example.it"_s));
    EXPECT_EQ(OrderLabelContent::of(order, address), sampleLabel());

    // An order not yet saved has no id, so there is neither a link nor an id for the QR code to
    // carry.
    order.id.reset();
    order.customer.reset();
    const OrderLabelContent unsaved = OrderLabelContent::of(order, address);
    EXPECT_EQ(unsaved.orderId, QString());
    EXPECT_EQ(unsaved.qrText(), QString());
    EXPECT_EQ(unsaved.nameLine(), u"Cliente"_s);
}

TEST_F(OrderLabelPdfTest, PageSizeMatchesTheStockAndTheCodeScansToTheOrderPage)
{
    requireTools();
    struct Case
    {
        OrderLabelStock stock;
        QSizeF points;
    };
    // The vertical case gives 40 x 30 and expects the sides swapped, while 102 x 152 is not
    // vertical and stays as given.
    const Case cases[] = {
        {OrderLabelStock::of(nullptr), QSizeF(113.39, 85.04)},
        {stockOf(40, 30, true), QSizeF(85.04, 113.39)},
        {stockOf(62, 29, false), QSizeF(175.75, 82.20)},
        {stockOf(102, 152, false), QSizeF(289.13, 430.87)},
    };
    for (const Case &c : cases) {
        const CustomerOrderLabelPdfService service([&] { return c.stock; });
        const QString pdf = save(service.generateOrderLabelPdf(sampleLabel()));
        const QSizeF size = pageSize(pdf);
        // Half a point of tolerance leaves room for rounding in the file.
        EXPECT_NEAR(size.width(), c.points.width(), 0.5) << c.points.width();
        EXPECT_NEAR(size.height(), c.points.height(), 0.5) << c.points.width();
        EXPECT_EQ(scanned(pdf), kLink) << c.points.width();
        const QString written = text(pdf);
        EXPECT_TRUE(written.contains(u"Mario Rossi"_s)) << written.toStdString();
        EXPECT_TRUE(written.contains(u"Cod: AB-1234"_s)) << written.toStdString();
        // Only the digits are looked for, so the check does not depend on how the tool renders the
        // space before the euro sign.
        EXPECT_TRUE(written.contains(u"1.234,50"_s)) << written.toStdString();
    }
}

TEST_F(OrderLabelPdfTest, LeavesOutAMissingPriceAndCodeAndEmbedsRoboto)
{
    requireTools();
    OrderLabelContent label = sampleLabel();
    label.price = 0;
    label.externalCode.clear();
    label.customerName.reset();
    label.deepLinkUrl.clear();
    const CustomerOrderLabelPdfService service([] { return OrderLabelStock(); });
    const QString pdf = save(service.generateOrderLabelPdf(label));
    const QString written = text(pdf);
    EXPECT_TRUE(written.contains(u"Cliente"_s)) << written.toStdString();
    EXPECT_FALSE(written.contains(u"Cod:"_s)) << written.toStdString();
    EXPECT_FALSE(written.contains(u"€"_s)) << written.toStdString();
    // With the link cleared, the code falls back to the order id.
    EXPECT_EQ(scanned(pdf), label.orderId);
    // pdffonts lists the fonts of the file, and both weights must appear by name.
    const QString fonts = run(u"pdffonts"_s, {pdf}).value_or(QString());
    EXPECT_TRUE(fonts.contains(u"Roboto-Bold"_s)) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(u"Roboto-Regular"_s)) << fonts.toStdString();
}

// The name must come out whole on the first line of text, however long. The product is cut
// instead: its closing words must not appear on the page.
TEST_F(OrderLabelPdfTest, ALongNameStaysOnOneLineAndALongProductOnTwo)
{
    requireTools();
    OrderLabelContent label = sampleLabel();
    label.customerName = u"Maria Antonietta Esposito De Santis Ferraro"_s;
    label.productDescription = u"Samsung Galaxy S24 Ultra 512 GB titanio nero con cover originale, vetro "
                               u"temperato, caricatore da 45 W e cavo USB-C aggiuntivo di due metri"_s;
    const CustomerOrderLabelPdfService service([] { return OrderLabelStock(); });
    const QString pdf = save(service.generateOrderLabelPdf(label));
    const QStringList lines = text(pdf).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first().trimmed(), *label.customerName);
    EXPECT_FALSE(text(pdf).contains(u"due metri"_s)) << text(pdf).toStdString();
    EXPECT_EQ(scanned(pdf), kLink);
}

// The printer starts out on A4, so the page size read back shows that the service sets its own
// before drawing.
TEST_F(OrderLabelPdfTest, PrintingKeepsTheLabelPageWhateverThePrinterProposes)
{
    requireTools();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const QString pdf = m_dir.filePath(u"printed.pdf"_s);
    printer.setOutputFileName(pdf);
    const CustomerOrderLabelPdfService service([] { return stockOf(62, 29, false); });
    QtPrinter target(printer);
    ASSERT_TRUE(service.printOrderLabel(target, sampleLabel()));
    // The job name comes from the label's content and reaches the printer as its document name.
    EXPECT_EQ(printer.docName(), u"Etichetta_Ordine_Mario Rossi"_s);
    const QSizeF size = pageSize(pdf);
    EXPECT_NEAR(size.width(), 175.75, 0.5);
    EXPECT_NEAR(size.height(), 82.20, 0.5);
    EXPECT_EQ(scanned(pdf), kLink);
}

TEST_F(OrderLabelPdfTest, AScriptedRunPrintsToItsFileAndAnOrderWithoutIdPrintsNothing)
{
    requireTools();
    const QString file = m_dir.filePath(u"scripted.pdf"_s);
    // The variable is needed only while the printer is chosen. It is removed straight after, so
    // the next call gets the dialog printer, while the first one still writes to its file.
    qputenv("KORVAN_LABEL_PRINT_FILE", file.toUtf8());
    const auto labels = std::make_shared<CustomerOrderLabelPdfService>([] { return OrderLabelStock(); });
    const std::shared_ptr<OrderLabelPrinter> printer = OrderLabelPrinter::forThisRun(labels);
    qunsetenv("KORVAN_LABEL_PRINT_FILE");
    ASSERT_NE(dynamic_cast<FileOrderLabelPrinter *>(printer.get()), nullptr);
    EXPECT_NE(dynamic_cast<DialogOrderLabelPrinter *>(OrderLabelPrinter::forThisRun(labels).get()), nullptr);

    OrderLabelContent unsaved = sampleLabel();
    unsaved.orderId.clear();
    unsaved.deepLinkUrl.clear();
    // The refusal comes before the file is created, as the next check shows.
    EXPECT_FALSE(printer->print(nullptr, unsaved));
    EXPECT_FALSE(QFile::exists(file));

    ASSERT_TRUE(printer->print(nullptr, sampleLabel()));
    const QSizeF size = pageSize(file);
    EXPECT_NEAR(size.width(), 113.39, 0.5);
    EXPECT_NEAR(size.height(), 85.04, 0.5);
    EXPECT_EQ(scanned(file), kLink);
}

// Registers the real feature modules in a fresh locator, so a service dropped from the module's
// registration is noticed here.
TEST(OrderLabelModuleTest, TheOrdersModuleOffersTheLabelsAndTheirPrinter)
{
    ServiceLocator registry;
    registerModuleServices(featureModules(), registry);
    EXPECT_TRUE(registry.isRegistered<CustomerOrderLabelPdfService>());
    EXPECT_TRUE(registry.isRegistered<OrderLabelPrinter>());
}
