#pragma once

#include <QString>

class QPagedPaintDevice;

namespace korvan {

// A printer the print dialog set up, or a PDF file standing in for one, as a document lays itself out on it.
class Printer
{
public:
    virtual ~Printer() = default;

    [[nodiscard]] virtual QPagedPaintDevice &pages() = 0;
    // The job's name in the system's print queue.
    virtual void setDocName(const QString &name) = 0;
    // True: the page's origin is the paper's corner, with no printer margins.
    virtual void setFullPage(bool fullPage) = 0;
    virtual void setResolution(int dotsPerInch) = 0;
};

} // namespace korvan
