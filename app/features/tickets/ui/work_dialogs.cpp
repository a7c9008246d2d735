/*
 * Builds two modal questions about a ticket's work and turns what is picked into plain answer
 * structs. The two show functions at the end run a dialog and hand back its answer, or nothing
 * when it is dismissed. In both dialogs the constructor creates the widgets and connects the chips
 * to choose(), which holds the selection in a member and redraws the chips from it. Pausing
 * accepts straight away, while completing goes through confirm(), which has to read the price
 * first.
 */
#include "features/tickets/ui/work_dialogs.h"

#include "core/utils/amount_parser.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "features/tickets/ui/dialog_title_icon.h"
#include "features/tickets/ui/ticket_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// kRed is the same colour as the #F44336 written out in the price error's style.
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kRed(0xF4, 0x43, 0x36);

// Makes a pill that can stay pressed. It knows nothing of its neighbours: the dialog's choose() is
// what keeps a single chip of a group checked.
QPushButton *choiceChip(const QString &label, const QString &objectName, const QColor &fill, QWidget *parent)
{
    auto *chip = new QPushButton(label, parent);
    chip->setObjectName(objectName);
    chip->setCheckable(true);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press a
    // chip and change the selection.
    chip->setAutoDefault(false);
    chip->setCursor(Qt::PointingHandCursor);
    // Each arg() call fills every occurrence of its placeholder, so three calls cover both rgba()
    // values. With kOrange the checked background becomes rgba(255, 152, 0, 0.2).
    chip->setStyleSheet(
        u"QPushButton { background: transparent; color: palette(text); border: 1px solid palette(mid);"
        u" border-radius: 14px; padding: 6px 14px; }"
        u"QPushButton:checked { background: rgba(%1, %2, %3, 0.2); border-color: rgba(%1, %2, %3, 0.7); }"_s
            .arg(fill.red())
            .arg(fill.green())
            .arg(fill.blue()));
    return chip;
}

// Bold captions head a required choice; the others are small and grey.
QLabel *caption(const QString &text, bool bold, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(bold ? u"font-weight: bold;"_s : u"color: gray; font-size: 12px;"_s);
    return label;
}

// colour.name() yields the #rrggbb form that style sheets accept, for example #ff9800 for kOrange.
void fillButton(QPushButton &button, const QColor &colour)
{
    button.setStyleSheet(u"QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                         u" padding: 8px 16px; font-weight: bold; }"_s.arg(colour.name()));
}

} // namespace

PauseTicketDialog::PauseTicketDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"pauseTicketDialog"_s);
    QVBoxLayout *column = buildDialogFrame(*this, u"Sospendi Lavorazione"_s);
    putIconBeforeTitle(*this, *column, ticketIconPixmap(TicketIcon::pause, 28, kOrange));
    column->addWidget(new PlainLabel(u"Seleziona il motivo della sospensione:"_s, this));
    auto *chips = new QHBoxLayout;
    // The chips appear in this order, and a status missing here can't be picked and has no chip in
    // chipFor().
    const std::array<std::pair<TicketStatus, QString>, 3> reasons{
        {{TicketStatus::waitingForParts, u"Attesa Ricambi"_s},
         {TicketStatus::waitingForQuote, u"Attesa Preventivo"_s},
         {TicketStatus::waitingForCustomer, u"Attesa Cliente"_s}}};
    for (const auto &[status, label] : reasons) {
        QPushButton *chip = choiceChip(label, u"pauseChip_"_s + ticketStatusValue(status), kOrange, this);
        // Connected to clicked, not toggled: choose() calls setChecked(), which emits toggled but
        // not clicked, so the handler doesn't trigger itself.
        connect(chip, &QPushButton::clicked, this, [this, status] { choose(status); });
        chips->addWidget(chip);
        // The dialog owns the chips as their parent; this list only pairs each with its status.
        m_chips.emplace_back(status, chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    column->addWidget(caption(u"Note aggiuntive (opzionali):"_s, false, this));
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(u"pauseNotesField"_s);
    m_notes->setPlaceholderText(u"Es: Il fornitore consegna martedì..."_s);
    // Tab moves on to the next control instead of typing a tab into the note.
    m_notes->setTabChangesFocus(true);
    // Room for two lines of text plus 18 pixels: a line spacing of 16 gives a height of 50.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 18);
    column->addWidget(m_notes);
    const DialogButtons buttons = addDialogButtons(*this, *column, u"Conferma Pausa"_s);
    m_confirm = buttons.action;
    m_confirm->setObjectName(u"confirmPauseButton"_s);
    fillButton(*m_confirm, kOrange);
    // Nothing here can be invalid, since a reason is always picked and the note may stay empty, so
    // the button accepts directly.
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    // Has to come after the loop above, because choose() can only check chips already in m_chips.
    choose(TicketStatus::waitingForParts);
    setMinimumWidth(420);
}

void PauseTicketDialog::choose(TicketStatus status)
{
    // Pressing the chosen chip again keeps it chosen: one reason is always picked.
    m_status = status;
    // A checkable button flips itself before clicked is emitted, so a second press has already
    // unchecked the chosen chip. Setting every chip from the comparison checks it again and clears
    // the others.
    for (const auto &[chipStatus, chip] : m_chips)
        chip->setChecked(chipStatus == status);
}

// Gives null for a status that isn't offered as a reason, so callers must be ready for it.
QPushButton *PauseTicketDialog::chipFor(TicketStatus status) const
{
    for (const auto &[chipStatus, chip] : m_chips)
        if (chipStatus == status)
            return chip;
    return nullptr;
}

PauseAnswer PauseTicketDialog::answer() const
{
    // A note made only of spaces or line breaks becomes an empty reason.
    return {.reason = m_notes->toPlainText().trimmed(), .status = m_status};
}

CompletionTicketDialog::CompletionTicketDialog(double quotedPrice, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"completionTicketDialog"_s);
    QVBoxLayout *column = buildDialogFrame(*this, u"Completa Lavorazione"_s);
    putIconBeforeTitle(*this, *column, korvanIconPixmap(KorvanIcon::check, 28, kGreen));
    column->addWidget(new PlainLabel(u"Specifica l'esito della lavorazione e il totale da incassare."_s, this));
    column->addWidget(caption(u"Esito:"_s, true, this));
    auto *chips = new QHBoxLayout;
    m_repaired = choiceChip(u"Riparato"_s, u"resultChip_success"_s, kGreen, this);
    m_notRepaired = choiceChip(u"Non Riparato"_s, u"resultChip_failure"_s, kRed, this);
    connect(m_repaired, &QPushButton::clicked, this, [this] { choose(TicketResult::success); });
    connect(m_notRepaired, &QPushButton::clicked, this, [this] { choose(TicketResult::failure); });
    chips->addWidget(m_repaired, 1);
    chips->addWidget(m_notRepaired, 1);
    column->addLayout(chips);
    column->addWidget(caption(u"Totale da pagare al ritiro:"_s, true, this));
    // QString::number ignores the locale and writes a point: 79.5 is shown as 79.50.
    m_price = new QLineEdit(QString::number(quotedPrice, 'f', 2), this);
    m_price->setObjectName(u"finalPriceField"_s);
    // Limits which characters can be typed, not their arrangement: "1,,2" still gets through,
    // which is why confirm() parses the text. The line edit doesn't take ownership of a validator,
    // so it is given m_price as its parent.
    m_price->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.,]*"_s), m_price));
    m_price->addAction(korvanIcon(KorvanIcon::euro, palette().color(QPalette::Text)), QLineEdit::LeadingPosition);
    m_price->setStyleSheet(u"font-size: 20px; font-weight: bold; padding: 6px;"_s);
    // textEdited fires only for the user's own edits, so m_priceError, created just below, exists
    // by the time this runs.
    connect(m_price, &QLineEdit::textEdited, this, [this] { m_priceError->hide(); });
    column->addWidget(m_price);
    m_priceError = new PlainLabel(this);
    m_priceError->setObjectName(u"finalPriceError"_s);
    m_priceError->setStyleSheet(u"color: #F44336;"_s);
    m_priceError->hide();
    column->addWidget(m_priceError);
    const DialogButtons buttons = addDialogButtons(*this, *column, u"Conferma Completamento"_s);
    m_confirm = buttons.action;
    m_confirm->setObjectName(u"confirmCompletionButton"_s);
    m_confirm->setIcon(korvanIcon(KorvanIcon::save, Qt::white));
    fillButton(*m_confirm, kGreen);
    // Goes through confirm() rather than accept(), so that a price that can't be read keeps the
    // dialog open.
    connect(m_confirm, &QPushButton::clicked, this, &CompletionTicketDialog::confirm);
    // Needs both chips in place, since choose() dereferences them without a check.
    choose(TicketResult::success);
    setMinimumWidth(420);
}

void CompletionTicketDialog::choose(TicketResult result)
{
    m_result = result;
    m_repaired->setChecked(result == TicketResult::success);
    m_notRepaired->setChecked(result == TicketResult::failure);
}

// Never null once the dialog is built: anything other than success maps to the second chip.
QPushButton *CompletionTicketDialog::chipFor(TicketResult result) const
{
    return result == TicketResult::success ? m_repaired : m_notRepaired;
}

void CompletionTicketDialog::confirm()
{
    const QString typed = m_price->text().trimmed();
    // Stays 0 when the trimmed field is empty, which skips the parser altogether.
    double price = 0;
    if (!typed.isEmpty()) {
        const std::optional<double> parsed = parseAmount(typed);
        if (!parsed) {
            m_priceError->setText(invalidAmountMessage());
            m_priceError->show();
            // Leaves before accept(), with m_answer untouched and the typed text still in the
            // field.
            return;
        }
        price = *parsed;
    }
    // Stored before accept() ends the dialog, so the answer is ready for whoever reads it
    // afterwards.
    m_answer = CompletionAnswer{.finalPrice = price, .result = m_result};
    accept();
}

std::optional<PauseAnswer> showPauseTicketDialog(QWidget *parent)
{
    OwnedDialog<PauseTicketDialog> dialog(parent);
    if (!dialog.run())
        return std::nullopt;
    // Read while the dialog is still in scope, because the answer is taken from its widgets.
    return dialog->answer();
}

std::optional<CompletionAnswer> showCompletionTicketDialog(QWidget *parent, double quotedPrice)
{
    // The price goes first, matching the order of the dialog's constructor.
    OwnedDialog<CompletionTicketDialog> dialog(quotedPrice, parent);
    if (!dialog.run())
        return std::nullopt;
    return dialog->answer();
}

} // namespace korvan
