#pragma once

#include <QByteArray>
#include <QPageSize>
#include <QString>

#include <functional>

class QPainter;

namespace korvan {

class Printer;

// Paints one page whose device has the page's own size; lengths follow the device's resolution.
using PagePainter = std::function<void(QPainter &)>;

// A one-page vector PDF document of the page, titled for the viewer's window.
[[nodiscard]] QByteArray renderPdfPage(const QPageSize &page, const QString &title, const PagePainter &paint);

// Prints the page on a printer the print dialog has set up: the paper becomes the page's own size without
// printer margins whatever format the dialog proposed (the page keeps its own margins), and the job carries
// the name. False when the printer refuses the page.
bool printOnOwnPage(Printer &printer, const QPageSize &page, const QString &jobName, const PagePainter &paint);

} // namespace korvan
