/*
 * Lays out a dialog with a check mark, the ticket's reference and a two-column grid of action
 * tiles. The constructor makes the tiles through addTile, which wires the click and records the
 * tile in m_tiles; the grid is filled from that list afterwards, so creation order is display
 * order. Print tiles leave the sheet open, while "Chiudi" accepts it and then runs the caller's
 * closeForm.
 */
#include "features/tickets/ui/ticket_success_sheet.h"

#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "features/tickets/ui/ticket_printer.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kDarkBlue(0xFF0D47A1);
const QColor kGreen(0xFF4CAF50);

// The mail tile only shows whether the customer can be written to: this program sends nothing from it.
bool hasEmail(const TicketModel &ticket)
{
    // The customer must be present before its address is read, and an address made of spaces
    // counts as none.
    return ticket.customer && !ticket.customer->email.trimmed().isEmpty();
}

} // namespace

TicketSuccessSheet::TicketSuccessSheet(TicketModel ticket, LabelFormat labelFormat,
                                       std::shared_ptr<TicketPrinter> printer, std::function<void()> closeForm,
                                       QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"ticketSuccessSheet"_s);
    QVBoxLayout *column = buildDialogFrame(*this, u"Ticket Salvato!"_s);
    auto *check = new PlainLabel(this);
    check->setPixmap(korvanIconPixmap(KorvanIcon::check, 64, kGreen));
    check->setAlignment(Qt::AlignCenter);
    column->insertWidget(0, check);
    auto *reference = new PlainLabel(u"Rif: "_s + ticket.referenceId.value_or(QString()), this);
    reference->setObjectName(u"ticketReference"_s);
    reference->setAlignment(Qt::AlignCenter);
    reference->setStyleSheet(u"color: grey;"_s);
    column->addWidget(reference);

    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    column->addLayout(grid);
    // Turns a TicketPrinter method into a click handler. The handler holds its own copies of the
    // ticket and the shared pointer, so both stay valid after the constructor returns; with a null
    // printer the tile does nothing.
    const auto print = [this, printer, ticket](bool (TicketPrinter::*job)(const TicketModel &, QWidget *)) {
        return [this, printer, ticket, job] {
            if (printer)
                (void)(printer.get()->*job)(ticket, this);
        };
    };
    addTile(u"Ricevuta A4"_s, korvanIcon(KorvanIcon::print, kDarkBlue), print(&TicketPrinter::printReceipt));
    if (labelFormat != LabelFormat::none)
        addTile(u"Etichetta"_s, korvanIcon(KorvanIcon::label, kDarkBlue), print(&TicketPrinter::printLabel));
    QPushButton *mail = addTile(u"Invia Email"_s, korvanIcon(KorvanIcon::email, kDarkBlue), {});
    mail->setEnabled(hasEmail(ticket));
    // accept() comes first, so the sheet already has its accepted result when closeForm runs.
    QPushButton *close = addTile(u"Chiudi"_s, korvanIcon(KorvanIcon::close, Qt::white), [this, closeForm] {
        accept();
        if (closeForm)
            closeForm();
    });
    close->setStyleSheet(u"QPushButton { background: %1; color: white; font-weight: bold; border-radius: 12px;"
                         " padding: 14px; }"_s.arg(kDarkBlue.name()));
    // With a label tile, "Chiudi" has index 3 and lands at row 1, column 1; without one it has
    // index 2 and lands at row 1, column 0.
    for (int i = 0; i < m_tiles.size(); ++i)
        grid->addWidget(m_tiles[i], i / 2, i % 2);
}

QPushButton *TicketSuccessSheet::addTile(const QString &label, const QIcon &icon, std::function<void()> action)
{
    auto *tile = new QPushButton(icon, label, this);
    tile->setObjectName(u"successTile"_s);
    tile->setIconSize(QSize(28, 28));
    tile->setMinimumHeight(64);
    tile->setStyleSheet(u"QPushButton { background: #EEEEEE; color: #0D47A1; font-weight: bold; border-radius: 12px;"
                        " padding: 14px; } QPushButton:disabled { background: #F7F7F7; color: #9E9E9E;"
                        " font-weight: normal; }"_s);
    // An empty action stays unconnected, as for the mail tile, because calling an empty
    // std::function throws.
    if (action)
        connect(tile, &QPushButton::clicked, this, std::move(action));
    m_tiles.append(tile);
    return tile;
}

QPushButton *TicketSuccessSheet::tile(const QString &label) const
{
    for (QPushButton *tile : m_tiles)
        if (tile->text() == label)
            return tile;
    return nullptr;
}

// Escape does not dismiss it: the sheet ends only with "Chiudi".
void TicketSuccessSheet::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own handler would reject the dialog on Escape, so the key is stopped before it
    // gets there.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace korvan
