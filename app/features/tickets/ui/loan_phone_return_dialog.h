#pragma once

#include "features/tickets/models/ticket_model.h"

#include <QDialog>
#include <QHash>

#include <optional>
#include <vector>

class QCheckBox;

namespace korvan {

// "Telefoni di cortesia": before tickets are closed, one switch per ticket with a loan phone, on at first,
// telling whether that phone came back.
class LoanPhoneReturnDialog final : public QDialog
{
    Q_OBJECT
public:
    LoanPhoneReturnDialog(const std::vector<TicketModel> &tickets, QWidget *parent = nullptr);

    // Ticket id to whether its phone was returned.
    [[nodiscard]] const QHash<QString, bool> &answers() const { return m_returned; }
    [[nodiscard]] QList<QCheckBox *> switches() const;

private:
    QHash<QString, bool> m_returned;
};

// None when the user cancels.
[[nodiscard]] std::optional<QHash<QString, bool>> askLoanPhonesReturned(QWidget *parent,
                                                                        const std::vector<TicketModel> &tickets);

} // namespace korvan
