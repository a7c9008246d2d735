/*
 * Passes the calls of the printer interface straight on to a QPrinter.
 */
#pragma once

#include "core/printing/printer.h"

#include <QPrinter>

namespace korvan {

// A Qt printer as documents print on it.
class QtPrinter final : public Printer
{
public:
    explicit QtPrinter(QPrinter &printer) : m_printer(printer) {}

    [[nodiscard]] QPagedPaintDevice &pages() override { return m_printer; }
    void setDocName(const QString &name) override { m_printer.setDocName(name); }
    void setFullPage(bool fullPage) override { m_printer.setFullPage(fullPage); }
    void setResolution(int dotsPerInch) override { m_printer.setResolution(dotsPerInch); }

private:
    // Borrowed, so it must outlive this object; settings made through here stay on it afterwards.
    QPrinter &m_printer;
};

} // namespace korvan
