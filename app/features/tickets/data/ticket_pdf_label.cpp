/*
 * Lays out a ticket's label as three lines of text beside a QR code. The stock gives the page
 * size, the margins and the code's side are taken off it, and the text gets the width that is
 * left. Both columns are centred on the same height, each by its own size.
 */
#include "features/tickets/data/ticket_pdf_label.h"

#include "core/printing/print_canvas.h"
#include "features/company/models/company_model.h"
#include "features/tickets/data/ticket_pdf_texts.h"
#include "features/tickets/models/ticket_model.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <utility>

namespace korvan {

namespace {

constexpr LabelStock kDefaultStock{62, 29, false};
constexpr double kMargin = 2;
constexpr double kQrSide = 20;

} // namespace

LabelStock ticketLabelStock(const CompanyModel &company)
{
    return LabelStock::of(company.labelWidth, company.labelHeight, company.isLabelVertical, kDefaultStock);
}

void paintTicketLabel(QPainter &painter, const LabelStock &stock, const TicketModel &ticket)
{
    PrintCanvas canvas(painter);
    // On a page of 62 by 29 the content is 58 by 25, and the text below gets 58 - 20 - 2 = 36.
    const QRectF content = canvas.units(
        QRectF(0, 0, stock.pageWidth(), stock.pageHeight()).adjusted(kMargin, kMargin, -kMargin, -kMargin));
    const double qrSide = canvas.units(kQrSide);

    // The text keeps the margin's width off the code: a letter touching it would eat the scanner's quiet zone.
    const double width = std::max(0.0, content.width() - qrSide - canvas.units(kMargin));
    // The reference is what the technician looks for: on a narrow stock it gets smaller rather than cut short.
    const QString reference = ticket.referenceId.value_or(QString());
    const QFont nameFont = canvas.font(9, false);
    const QString name = ticket.customer ? ticket.customer->name : QStringLiteral("Cliente sconosciuto");
    // Each font is kept with its text, so the two loops below measure and draw the same lines.
    const std::array<std::pair<QFont, QString>, 3> lines{{
        {canvas.fittedFont(reference, 10, true, width), reference},
        {nameFont, canvas.metrics(nameFont).elidedText(name, Qt::ElideRight, width)},
        {canvas.font(7, false), ticket_pdf::creationDate(ticket)},
    }};
    double height = 0;
    for (const auto &[font, text] : lines)
        height += canvas.metrics(font).height();
    double y = content.center().y() - height / 2;
    for (const auto &[font, text] : lines) {
        const double lineHeight = canvas.metrics(font).height();
        canvas.line(QRectF(content.left(), y, width, lineHeight), font, text);
        y += lineHeight;
    }
    // On that same page the code spans 40 to 60 across, two clear of the text's end at 38.
    canvas.qrCode(ticket_pdf::qrText(ticket),
                  QRectF(content.right() - qrSide, content.center().y() - qrSide / 2, qrSide, qrSide));
}

} // namespace korvan
