#pragma once

#include "core/printing/printer.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace korvan {

// A PDF read from bytes.
class PdfDocument
{
public:
    virtual ~PdfDocument() = default;

    // False when the bytes are no PDF the engine can open.
    [[nodiscard]] virtual bool isReady() const = 0;
    [[nodiscard]] virtual int pageCount() const = 0;
    [[nodiscard]] virtual QSizeF pagePointSize(int page) const = 0;
    // The page drawn at the size in pixels, transparent where nothing is drawn; null when it fails.
    [[nodiscard]] virtual QImage render(int page, QSize size) = 0;
};

// A PDF's pages one under the other, fitted to the width and scrolled; a widget of the parent it was made for.
class PdfPane
{
public:
    virtual ~PdfPane() = default;

    [[nodiscard]] virtual QWidget *widget() = 0;
    // Shows the document in place of the one shown before.
    virtual void show(const QByteArray &pdf) = 0;
    [[nodiscard]] virtual int pageCount() const = 0;
};

// Viewing and printing PDFs. Qt's PDF engine and print support live in a library of their own, which the
// program loads the first time a session shows or prints a document: most sessions never do, and carrying
// those libraries from the start costs every session their memory.
class PdfSupport
{
public:
    using PrintOn = std::function<bool(Printer &)>;

    virtual ~PdfSupport() = default;

    [[nodiscard]] virtual std::unique_ptr<PdfDocument> open(const QByteArray &pdf) const = 0;
    [[nodiscard]] virtual PdfPane *createPane(QWidget *parent) const = 0;
    // How the program waits for a dialog over its pages (waitForDialog): this library has no part of the program
    // linked in, so it is handed the program's own way.
    using WaitForDialog = bool (*)(QDialog &);

    // Asks the system print dialog for a printer (titled so unless the title is empty), waiting for it as told, and
    // lays the document out on it. False for a cancelled dialog, else what printOn answers.
    virtual bool printWithDialog(QWidget *parent, const QString &dialogTitle, const QString &jobName,
                                 const PrintOn &printOn, WaitForDialog wait) const = 0;
    // The same document as a PDF file at the path, in place of a printer.
    virtual bool printToFile(const QString &path, const QString &jobName, const PrintOn &printOn) const = 0;
};

// The library's name, as QLibrary takes it, and its one exported function.
inline constexpr char kPdfSupportLibrary[] = "korvan_pdf";
inline constexpr char kPdfSupportEntry[] = "korvanPdfSupport";
using PdfSupportEntry = const PdfSupport *(*)();

// The library, loaded on first use: the copy already in the process when a program links it (the tests), else the
// one in the data folder beside the program. Without it no document opens and nothing prints.
[[nodiscard]] const PdfSupport &pdfSupport();

} // namespace korvan
