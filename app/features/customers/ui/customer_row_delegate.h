#pragma once

#include "core/widgets/korvan_icons.h"
#include "core/widgets/painted_buttons.h"
#include "core/widgets/record_table_model.h"
#include "features/customers/models/customer_model.h"

#include <vector>

class QStyleOptionToolButton;

namespace korvan {

// One piece of a register row's contact line: the phone, the e-mail or the documents, each after its icon.
struct ContactPiece
{
    KorvanIcon icon;
    QString text;

    bool operator==(const ContactPiece &) const = default;
};

// The letter on a customer's avatar: the name's first, in capitals; "?" for a customer without a name.
[[nodiscard]] QString customerInitial(const CustomerModel &customer);

// The phone always; the e-mail when there is one; the number of documents when the customer has any.
[[nodiscard]] std::vector<ContactPiece> customerContactPieces(const CustomerModel &customer);

// Draws a register row: the customer's initial on a round avatar, the name in bold and under it the line of
// contacts with their icons, each line cut with an ellipsis where the row is narrow; the edit button painted
// at its right end. A click on that button asks to edit the row's customer; a click anywhere else asks to
// open it.
class CustomerRowDelegate final : public PaintedButtonsDelegate
{
    Q_OBJECT
public:
    CustomerRowDelegate(const RecordTableModel<CustomerModel> *rows, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] std::vector<PaintedButton> buttons(const QRect &rowRect, const QModelIndex &index,
                                                     const QWidget *view) const override;

    // Where a row drawn in `rowRect` has its edit button.
    [[nodiscard]] static QRect editButtonRect(const QRect &rowRect, const QWidget *view);

Q_SIGNALS:
    void editRequested(const QModelIndex &index);
    void openRequested(const QModelIndex &index);

protected:
    void buttonClicked(const QModelIndex &index, const PaintedButton &button) override;
    void rowClicked(const QModelIndex &index, QPoint at) override;

private:
    [[nodiscard]] static QStyleOptionToolButton editButtonOption(const QRect &rowRect, const QWidget *view);

    const RecordTableModel<CustomerModel> *m_rows;
};

} // namespace korvan
