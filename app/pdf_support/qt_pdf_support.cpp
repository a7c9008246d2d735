// The library the program loads the first time it shows or prints a PDF: Qt's PDF engine, its view and print
// support, behind the interface the application sees.
#include "core/printing/pdf_support.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "pdf_support/qt_printer.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>

namespace korvan {

namespace {

// A document over bytes held by its own buffer, both released together.
class QtPdfDocument final : public PdfDocument
{
public:
    explicit QtPdfDocument(const QByteArray &bytes) : m_bytes(bytes), m_buffer(&m_bytes)
    {
        m_buffer.open(QIODevice::ReadOnly);
        m_document.load(&m_buffer);
    }

    [[nodiscard]] bool isReady() const override { return m_document.status() == QPdfDocument::Status::Ready; }
    [[nodiscard]] int pageCount() const override { return isReady() ? m_document.pageCount() : 0; }
    [[nodiscard]] QSizeF pagePointSize(int page) const override { return m_document.pagePointSize(page); }
    [[nodiscard]] QImage render(int page, QSize size) override { return m_document.render(page, size); }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfDocument m_document;
};

class QtPdfPane final : public QPdfView, public PdfPane
{
public:
    explicit QtPdfPane(QWidget *parent) : QPdfView(parent), m_document(std::make_unique<QPdfDocument>())
    {
        setPageMode(PageMode::MultiPage);
        setZoomMode(ZoomMode::FitToWidth);
        setDocument(m_document.get());
    }

    // The view lets go of the document while it is whole: a document that went with the view's children would
    // tell a view already half destroyed that it closed.
    ~QtPdfPane() override { setDocument(nullptr); }

    [[nodiscard]] QWidget *widget() override { return this; }

    void show(const QByteArray &pdf) override
    {
        // The document reads from a buffer it owns; the last one goes once the new one is read.
        QBuffer *previous = m_buffer;
        m_buffer = new QBuffer(m_document.get());
        m_buffer->setData(pdf);
        m_buffer->open(QIODevice::ReadOnly);
        m_document->close();
        m_document->load(m_buffer);
        delete previous;
    }

    [[nodiscard]] int pageCount() const override { return m_document->pageCount(); }

private:
    std::unique_ptr<QPdfDocument> m_document;
    QBuffer *m_buffer = nullptr;
};

class QtPdfSupport final : public PdfSupport
{
public:
    [[nodiscard]] std::unique_ptr<PdfDocument> open(const QByteArray &pdf) const override
    {
        return std::make_unique<QtPdfDocument>(pdf);
    }

    [[nodiscard]] PdfPane *createPane(QWidget *parent) const override { return new QtPdfPane(parent); }

    bool printWithDialog(QWidget *parent, const QString &dialogTitle, const QString &jobName, const PrintOn &printOn,
                         WaitForDialog wait) const override
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(jobName);
        // The page that prints may close while the dialog waits (its save ended): the dialog then answers nothing.
        OwnedDialog<QPrintDialog> dialog(&printer, parent);
        if (!dialogTitle.isEmpty())
            dialog->setWindowTitle(dialogTitle);
        if (!wait(*dialog))
            return false;
        QtPrinter target(printer);
        return printOn(target);
    }

    bool printToFile(const QString &path, const QString &jobName, const PrintOn &printOn) const override
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setDocName(jobName);
        QtPrinter target(printer);
        return printOn(target);
    }
};

} // namespace

} // namespace korvan

extern "C" Q_DECL_EXPORT const korvan::PdfSupport *korvanPdfSupport()
{
    static const korvan::QtPdfSupport support;
    return &support;
}
