/*
 * Finds the PDF library at run time and gives the program one PdfSupport to use, real or empty.
 * pdfSupport runs loadLibrary on its first call and keeps the result; when no library is found,
 * callers get MissingPdfSupport, whose objects answer with no pages and no output. Callers
 * therefore need no null check.
 */
#include "core/printing/pdf_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QWidget>

namespace korvan {

namespace {

class NoDocument final : public PdfDocument
{
public:
    [[nodiscard]] bool isReady() const override { return false; }
    [[nodiscard]] int pageCount() const override { return 0; }
    [[nodiscard]] QSizeF pagePointSize(int) const override { return {}; }
    [[nodiscard]] QImage render(int, QSize) override { return {}; }
};

class EmptyPane final : public QWidget, public PdfPane
{
public:
    explicit EmptyPane(QWidget *parent) : QWidget(parent) {}

    [[nodiscard]] QWidget *widget() override { return this; }
    // This overload hides QWidget::show() on the class itself; reach that one through widget().
    void show(const QByteArray &) override {}
    [[nodiscard]] int pageCount() const override { return 0; }
};

// Stands in when the library is missing from the installation: the rest of the program keeps working.
class MissingPdfSupport final : public PdfSupport
{
public:
    [[nodiscard]] std::unique_ptr<PdfDocument> open(const QByteArray &) const override
    {
        return std::make_unique<NoDocument>();
    }
    // A parent widget deletes the pane with its other children; without one the caller owns it.
    [[nodiscard]] PdfPane *createPane(QWidget *parent) const override { return new EmptyPane(parent); }
    bool printWithDialog(QWidget *, const QString &, const QString &, const PrintOn &, WaitForDialog) const override
    {
        return false;
    }
    bool printToFile(const QString &, const QString &, const PrintOn &) const override { return false; }
};

PdfSupportEntry resolveEntry(const QString &library)
{
    // resolve loads the library if needed and gives null when the file or the symbol is not found.
    return reinterpret_cast<PdfSupportEntry>(QLibrary::resolve(library, kPdfSupportEntry));
}

const PdfSupport *loadLibrary()
{
    // By its bare name: the copy a program links in (the tests), or one on the system's library path.
    PdfSupportEntry entry = resolveEntry(QString::fromLatin1(kPdfSupportLibrary));
    if (!entry) {
        const QString beside = QDir(QCoreApplication::applicationDirPath())
                                   .filePath(QStringLiteral("data/") + QString::fromLatin1(kPdfSupportLibrary));
        entry = resolveEntry(beside);
        if (!entry)
            qWarning("Libreria PDF non trovata (%s): i documenti non si aprono e non si stampano", qPrintable(beside));
    }
    return entry ? entry() : nullptr;
}

} // namespace

const PdfSupport &pdfSupport()
{
    // A null result is kept as well, so a failed search is not repeated until the program
    // restarts.
    static const PdfSupport *const loaded = loadLibrary();
    static const MissingPdfSupport missing;
    return loaded ? *loaded : missing;
}

} // namespace korvan
