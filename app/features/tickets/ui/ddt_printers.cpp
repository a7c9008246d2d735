#include "features/tickets/ui/ddt_printers.h"

#include "core/data/app_exception.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPrinterRefused = u"La stampante non ha accettato il documento"_s;

// Each page rendered at the printer's resolution over the whole printable page.
void renderPages(const QByteArray &pdf, QPrinter &printer)
{
    QBuffer source;
    source.setData(pdf);
    source.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&source);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        throw AppException(u"Il DDT non è un PDF leggibile"_s);
    QPainter painter;
    if (!painter.begin(&printer))
        throw AppException(kPrinterRefused);
    const QRect target = painter.viewport();
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0 && !printer.newPage())
            throw AppException(kPrinterRefused);
        const QImage image = document.render(page, target.size());
        painter.drawImage(target, image);
    }
    painter.end();
}

} // namespace

void DialogDdtPrinter::print(const QByteArray &pdf, const QString &documentName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(documentName);
    if (dialog.exec() != QDialog::Accepted)
        return;
    renderPages(pdf, printer);
}

void FileDdtPrinter::print(const QByteArray &pdf, const QString &)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(pdf) != pdf.size())
        throw AppException(u"Impossibile scrivere il DDT in "_s + m_path);
}

std::shared_ptr<DdtPrinter> ddtPrinterForThisRun()
{
    const QString file = qEnvironmentVariable("KORVAN_DDT_PRINT_FILE");
    if (!file.isEmpty())
        return std::make_shared<FileDdtPrinter>(file);
    return std::make_shared<DialogDdtPrinter>();
}

} // namespace korvan
