#include "features/tickets/data/ticket_pdf_receipt.h"

#include "core/printing/label_stock.h"
#include "core/printing/print_canvas.h"
#include "features/company/models/company_model.h"
#include "features/tickets/data/ticket_pdf_texts.h"
#include "features/tickets/models/ticket_model.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace korvan {

namespace {

constexpr double kMargin = 20;
constexpr double kHalfGap = 10;
constexpr double kCutSpace = 10;
constexpr double kQrSide = 45;
constexpr double kQrGap = 10;
// Room beyond the drawn width of the copy's lines, so their first letter never touches the column's edge.
constexpr double kRightSlack = 4;
constexpr double kDividerWidth = 1;
constexpr double kAfterDivider = 10;
constexpr double kBeforeRequest = 15;
constexpr double kAfterRequest = 8;
constexpr double kBeforeNotes = 15;
constexpr double kBeforeSignature = 20;
constexpr double kAboveFooter = 6;
constexpr double kSignatureWidth = 150;
constexpr double kSignatureBorder = 0.5;
constexpr int kCutHyphens = 100;

const QColor kGrey400(0xBD, 0xBD, 0xBD);
const QColor kGrey500(0x9E, 0x9E, 0x9E);
const QColor kGrey600(0x75, 0x75, 0x75);
const QColor kGrey700(0x61, 0x61, 0x61);

enum class Copy { customer, store };

// A label over its value, the value wrapped to the block's width.
struct InfoBlock
{
    QString label;
    QString value;
};

// One half of the page; lengths in device units.
class ReceiptHalf
{
public:
    ReceiptHalf(PrintCanvas &canvas, const CompanyModel &company, const TicketModel &ticket, Copy copy)
        : m_canvas(canvas), m_company(company), m_ticket(ticket), m_copy(copy)
    {
    }

    void paint(const QRectF &area)
    {
        const double footer = footerHeight(area.width());
        QPainter &painter = m_canvas.painter();
        painter.save();
        // A long request or long notes are cut short of the footer: the conditions and the signature always show.
        m_bodyBottom = area.bottom() - footer - m_canvas.units(kAboveFooter);
        painter.setClipRect(QRectF(area.left(), area.top(), area.width(), std::max(0.0, m_bodyBottom - area.top())),
                            Qt::IntersectClip);
        double y = area.top();
        y += header(QRectF(area.left(), y, area.width(), 0));
        painter.fillRect(QRectF(area.left(), y, area.width(), m_canvas.units(kDividerWidth)), kGrey500);
        y += m_canvas.units(kDividerWidth) + m_canvas.units(kAfterDivider);
        y += blockRow(area.left(), y, area.width(), contactBlocks());
        y += m_canvas.units(kBeforeRequest);
        y += blockRow(area.left(), y, area.width(),
                      {{QStringLiteral("DESCRIZIONE PROBLEMA / LAVORAZIONE RICHIESTA"), m_ticket.request}});
        y += m_canvas.units(kAfterRequest);
        y += blockRow(area.left(), y, area.width(), deviceBlocks());
        y += m_canvas.units(kBeforeNotes);
        blockRow(area.left(), y, area.width(), {notesBlock()});
        painter.restore();
        paintFooter(QRectF(area.left(), area.bottom() - footer, area.width(), footer));
    }

private:
    [[nodiscard]] double lineHeight(const QFont &font) const { return m_canvas.metrics(font).height(); }

    // The width the painter gives the line when it draws it, which on a printer is a little more than the
    // font's measure of it: a column sized by the measure loses the first letters of a right-aligned line.
    [[nodiscard]] double drawnWidth(const QFont &font, const QString &text) const
    {
        QPainter &painter = m_canvas.painter();
        painter.save();
        painter.setFont(font);
        const double width = painter.boundingRect(QRectF(), Qt::TextSingleLine, text).width();
        painter.restore();
        return std::max(width, m_canvas.metrics(font).horizontalAdvance(text));
    }

    // The parts joined by the separator on as few lines of the width as they need, no part split between two:
    // a phone number or an e-mail address reads whole on one line.
    [[nodiscard]] QStringList packedLines(const QFont &font, const QStringList &parts, const QString &separator,
                                          double width) const
    {
        QStringList lines;
        for (const QString &part : parts) {
            if (!lines.isEmpty() && drawnWidth(font, lines.last() + separator + part) <= width)
                lines.last() += separator + part;
            else
                lines.append(part);
        }
        return lines;
    }

    // The company at the left, the copy's title, reference and date with the QR code at the right, each centred
    // on the row; the height it took.
    double header(const QRectF &row)
    {
        const QFont titleFont = m_canvas.font(12, true);
        const QFont referenceFont = m_canvas.font(14, true);
        const QFont dateFont = m_canvas.font(10, false);
        const QString title =
            m_copy == Copy::customer ? QStringLiteral("RICEVUTA CLIENTE") : QStringLiteral("COPIA INTERNA NEGOZIO");
        const QString reference = QStringLiteral("Rif: ") + m_ticket.referenceId.value_or(QString());
        const QString date = QStringLiteral("Data: ") + ticket_pdf::creationDate(m_ticket);
        const double rightWidth =
            std::max({drawnWidth(titleFont, title), drawnWidth(referenceFont, reference), drawnWidth(dateFont, date)});
        const double rightHeight = lineHeight(titleFont) + lineHeight(referenceFont) + lineHeight(dateFont);

        const QFont nameFont = m_canvas.font(16, true);
        const QFont detailFont = m_canvas.font(10, false);
        const QString separator = QStringLiteral(" - ");
        const QStringList contact{m_company.address + QStringLiteral(", ") + m_company.city,
                                  m_company.email.value_or(QString()), m_company.phone.value_or(QString())};
        const QString vat = QStringLiteral("P.IVA: ") + m_company.vatId;

        const double qrSide = m_canvas.units(kQrSide);
        const double qrGap = m_canvas.units(kQrGap);
        // The company takes the drawn width of its widest line, as the copy's lines do: a column sized by the
        // font's measure loses a line's last letters. It is narrower only where the copy's lines need the room;
        // the name is then cut short and the contact line takes more lines. The copy's lines get all the rest up
        // to the code, more than their measure, so none loses a letter at its start.
        double leftNeed = drawnWidth(nameFont, m_company.name);
        if (m_copy == Copy::customer)
            leftNeed =
                std::max({leftNeed, drawnWidth(detailFont, contact.join(separator)), drawnWidth(detailFont, vat)});
        const double rightRoom = rightWidth + m_canvas.units(kRightSlack);
        const double leftWidth =
            std::clamp(leftNeed, 0.0, std::max(0.0, row.width() - rightRoom - qrGap - qrSide - qrGap));
        std::vector<std::pair<QFont, QString>> left{{nameFont, m_company.name}};
        if (m_copy == Copy::customer) {
            for (const QString &line : packedLines(detailFont, contact, separator, leftWidth))
                left.emplace_back(detailFont, line);
            left.emplace_back(detailFont, vat);
        }
        double leftHeight = 0;
        for (const auto &[font, text] : left)
            leftHeight += lineHeight(font);
        const double height = std::max({leftHeight, rightHeight, qrSide});

        double y = row.top() + (height - leftHeight) / 2;
        for (const auto &[font, text] : left) {
            m_canvas.elidedLine(QRectF(row.left(), y, leftWidth, lineHeight(font)), font, text);
            y += lineHeight(font);
        }
        const double rightLeft = row.left() + leftWidth + qrGap;
        const double rightBox = std::max(0.0, row.right() - qrSide - qrGap - rightLeft);
        y = row.top() + (height - rightHeight) / 2;
        m_canvas.line(QRectF(rightLeft, y, rightBox, lineHeight(titleFont)), titleFont, title, Qt::AlignRight,
                      kGrey700);
        y += lineHeight(titleFont);
        m_canvas.line(QRectF(rightLeft, y, rightBox, lineHeight(referenceFont)), referenceFont, reference,
                      Qt::AlignRight);
        y += lineHeight(referenceFont);
        m_canvas.line(QRectF(rightLeft, y, rightBox, lineHeight(dateFont)), dateFont, date, Qt::AlignRight);
        m_canvas.qrCode(ticket_pdf::qrText(m_ticket),
                        QRectF(row.right() - qrSide, row.top() + (height - qrSide) / 2, qrSide, qrSide));
        return height;
    }

    [[nodiscard]] std::vector<InfoBlock> contactBlocks() const
    {
        std::vector<InfoBlock> blocks;
        if (m_ticket.customer) {
            blocks.push_back({QStringLiteral("CLIENTE"), m_ticket.customer->name});
            blocks.push_back({QStringLiteral("TELEFONO"), m_ticket.customer->phoneNumber});
        } else {
            blocks.push_back({QStringLiteral("CLIENTE"), QStringLiteral("Cliente Sconosciuto")});
        }
        if (m_ticket.alternativePhoneNumber)
            blocks.push_back({QStringLiteral("CONTATTO ALTERNATIVO"), *m_ticket.alternativePhoneNumber});
        return blocks;
    }

    [[nodiscard]] std::vector<InfoBlock> deviceBlocks() const
    {
        return {
            {QStringLiteral("ACCESSORI CONSEGNATI"), m_ticket.includedAccessories.value_or(QStringLiteral("Nessuno"))},
            {QStringLiteral("GARANZIA"),
             m_ticket.warrantyType ? warrantyTypeLabel(*m_ticket.warrantyType) : QStringLiteral("Standard")}};
    }

    [[nodiscard]] InfoBlock notesBlock() const
    {
        if (m_copy == Copy::customer)
            return {QStringLiteral("NOTE"), m_ticket.publicNotes.value_or(QStringLiteral("-"))};
        return {QStringLiteral("NOTE INTERNE (PRIVATE)"), m_ticket.internalNotes.value_or(QStringLiteral("-"))};
    }

    // Blocks of equal width side by side from the top; the height of the tallest.
    double blockRow(double left, double top, double width, const std::vector<InfoBlock> &blocks)
    {
        const QFont labelFont = m_canvas.font(8, true);
        const QFont valueFont = m_canvas.font(11, false);
        const double blockWidth = width / static_cast<double>(blocks.size());
        double height = 0;
        for (std::size_t index = 0; index < blocks.size(); ++index) {
            const InfoBlock &block = blocks[index];
            const double x = left + blockWidth * static_cast<double>(index);
            m_canvas.elidedLine(QRectF(x, top, blockWidth, lineHeight(labelFont)), labelFont, block.label,
                                Qt::AlignLeft, kGrey600);
            const double valueTop = top + lineHeight(labelFont);
            const double valueHeight = m_canvas.paragraphHeight(valueFont, block.value, blockWidth);
            const double shown = std::clamp(m_bodyBottom - valueTop, 0.0, valueHeight);
            m_canvas.paragraph(QRectF(x, valueTop, blockWidth, shown), valueFont, block.value);
            height = std::max(height, lineHeight(labelFont) + valueHeight);
        }
        return height;
    }

    [[nodiscard]] QFont thanksFont() const { return m_canvas.font(10, false, true); }
    [[nodiscard]] QFont conditionsTitleFont() const { return m_canvas.font(8, true); }
    [[nodiscard]] QFont conditionsFont() const { return m_canvas.font(7, false); }
    [[nodiscard]] QFont signatureFont() const { return m_canvas.font(8, false); }

    [[nodiscard]] double footerHeight(double width) const
    {
        if (m_copy == Copy::customer)
            return lineHeight(thanksFont());
        return lineHeight(conditionsTitleFont()) +
               m_canvas.paragraphHeight(conditionsFont(), ticket_pdf::disclaimer(m_company), width) +
               m_canvas.units(kBeforeSignature) +
               std::max(m_canvas.units(kSignatureBorder), lineHeight(signatureFont()));
    }

    void paintFooter(const QRectF &box)
    {
        if (m_copy == Copy::customer) {
            m_canvas.line(box, thanksFont(), QStringLiteral("Grazie per averci scelto!"), Qt::AlignRight);
            return;
        }
        double y = box.top();
        m_canvas.line(QRectF(box.left(), y, box.width(), lineHeight(conditionsTitleFont())), conditionsTitleFont(),
                      QStringLiteral("CONDIZIONI E LIBERATORIA:"));
        y += lineHeight(conditionsTitleFont());
        const QString conditions = ticket_pdf::disclaimer(m_company);
        const double conditionsHeight = m_canvas.paragraphHeight(conditionsFont(), conditions, box.width());
        m_canvas.paragraph(QRectF(box.left(), y, box.width(), conditionsHeight), conditionsFont(), conditions,
                           Qt::AlignJustify);
        y += conditionsHeight + m_canvas.units(kBeforeSignature);
        const double rowHeight = box.bottom() - y;
        const double border = m_canvas.units(kSignatureBorder);
        m_canvas.painter().fillRect(
            QRectF(box.left(), y + (rowHeight - border) / 2, m_canvas.units(kSignatureWidth), border), Qt::black);
        m_canvas.line(QRectF(box.left(), y, box.width(), rowHeight), signatureFont(),
                      QStringLiteral("Firma del Cliente per accettazione"), Qt::AlignRight);
    }

    PrintCanvas &m_canvas;
    const CompanyModel &m_company;
    const TicketModel &m_ticket;
    Copy m_copy;
    // Where the blocks end and the footer's space begins.
    double m_bodyBottom = 0;
};

} // namespace

QPageSize ticketReceiptPage()
{
    return QPageSize(QPageSize::A4);
}

void paintTicketReceipt(QPainter &painter, const CompanyModel &company, const TicketModel &ticket)
{
    PrintCanvas canvas(painter);
    // From millimetres: Qt's own A4 in points is rounded to whole points.
    const QSizeF page = ticketReceiptPage().size(QPageSize::Millimeter) * kPointsPerMm;
    const QRectF content = canvas.units(QRectF(QPointF(0, 0), page).adjusted(kMargin, kMargin, -kMargin, -kMargin));

    const QFont cutFont = canvas.font(10, false);
    const double cutHeight = canvas.units(kCutSpace) * 2 + canvas.metrics(cutFont).height();
    const double gap = canvas.units(kHalfGap);
    const double half = (content.height() - 2 * gap - cutHeight) / 2;

    ReceiptHalf(canvas, company, ticket, Copy::customer)
        .paint(QRectF(content.left(), content.top(), content.width(), half));
    const double cutTop = content.top() + half + gap + canvas.units(kCutSpace);
    canvas.elidedLine(QRectF(content.left(), cutTop, content.width(), canvas.metrics(cutFont).height()), cutFont,
                      QString(kCutHyphens, u'-'), Qt::AlignHCenter, kGrey400);
    ReceiptHalf(canvas, company, ticket, Copy::store)
        .paint(QRectF(content.left(), content.bottom() - half, content.width(), half));
}

} // namespace korvan
