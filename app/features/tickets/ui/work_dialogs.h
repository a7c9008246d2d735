#pragma once

#include "features/tickets/models/ticket_enums.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvan {

struct PauseAnswer
{
    QString reason;
    TicketStatus status = TicketStatus::waitingForParts;
};

// "Sospendi Lavorazione": why the work stops (parts, a quote, the customer) and an optional note.
class PauseTicketDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit PauseTicketDialog(QWidget *parent = nullptr);

    [[nodiscard]] PauseAnswer answer() const;
    [[nodiscard]] QPushButton *chipFor(TicketStatus status) const;
    [[nodiscard]] QPlainTextEdit *notesField() const { return m_notes; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }

private:
    void choose(TicketStatus status);

    TicketStatus m_status = TicketStatus::waitingForParts;
    std::vector<std::pair<TicketStatus, QPushButton *>> m_chips;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_confirm = nullptr;
};

struct CompletionAnswer
{
    double finalPrice = 0;
    TicketResult result = TicketResult::success;
};

// "Completa Lavorazione": repaired or not, and what the customer pays at pickup, starting from the price
// agreed at intake so that confirming keeps it. An unreadable amount is refused under the field and nothing
// typed is lost; an emptied field is no charge.
class CompletionTicketDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit CompletionTicketDialog(double quotedPrice, QWidget *parent = nullptr);

    [[nodiscard]] std::optional<CompletionAnswer> answer() const { return m_answer; }
    [[nodiscard]] QPushButton *chipFor(TicketResult result) const;
    [[nodiscard]] QLineEdit *priceField() const { return m_price; }
    [[nodiscard]] QLabel *priceError() const { return m_priceError; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }

    void confirm();

private:
    void choose(TicketResult result);

    TicketResult m_result = TicketResult::success;
    QPushButton *m_repaired = nullptr;
    QPushButton *m_notRepaired = nullptr;
    QLineEdit *m_price = nullptr;
    QLabel *m_priceError = nullptr;
    QPushButton *m_confirm = nullptr;
    std::optional<CompletionAnswer> m_answer;
};

// None when cancelled.
[[nodiscard]] std::optional<PauseAnswer> showPauseTicketDialog(QWidget *parent);
[[nodiscard]] std::optional<CompletionAnswer> showCompletionTicketDialog(QWidget *parent, double quotedPrice);

} // namespace korvan
