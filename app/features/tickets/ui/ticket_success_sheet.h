#pragma once

#include "features/company/models/label_format.h"
#include "features/tickets/models/ticket_model.h"

#include <QDialog>

#include <functional>
#include <memory>

class QPushButton;

namespace korvan {

class TicketPrinter;

// After a save and on "Ricevuta": the reference number and the tiles that print the receipt and the label
// (only when the company prints labels), the e-mail tile and the one that ends the form. Only "Chiudi"
// closes it.
class TicketSuccessSheet final : public QDialog
{
    Q_OBJECT
public:
    TicketSuccessSheet(TicketModel ticket, LabelFormat labelFormat, std::shared_ptr<TicketPrinter> printer,
                       std::function<void()> closeForm, QWidget *parent = nullptr);

    // In the order shown.
    [[nodiscard]] const QList<QPushButton *> &tiles() const { return m_tiles; }
    [[nodiscard]] QPushButton *tile(const QString &label) const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPushButton *addTile(const QString &label, const QIcon &icon, std::function<void()> action);

    QList<QPushButton *> m_tiles;
};

} // namespace korvan
