/*
 * Shows the cubit's orders as list rows, reading each order from the cubit's current state while
 * the row count stays as it was at the last refresh().
 */
#include "features/customer_orders/ui/order_rows_model.h"

#include "core/widgets/record_table_model.h"
#include "features/customer_orders/blocs/customer_order_list_cubit.h"
#include "features/customer_orders/ui/order_card_layout.h"

namespace korvan {

OrderRowsModel::OrderRowsModel(std::shared_ptr<const CustomerOrderListCubit> holder, QObject *parent)
    : QAbstractListModel(parent), m_holder(std::move(holder)), m_count(int(m_holder->state().orders.size()))
{
}

// Must follow every change of the list; the count changes between the begin and end calls so that
// views drop their old indexes.
void OrderRowsModel::refresh()
{
    beginResetModel();
    m_count = int(m_holder->state().orders.size());
    endResetModel();
}

int OrderRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant OrderRowsModel::data(const QModelIndex &index, int role) const
{
    // The state may already hold fewer orders than the count announced, so such a row gives an
    // empty value.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || std::size_t(index.row()) >= m_holder->state().orders.size())
        return {};
    const CustomerOrderModel &row = order(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return orderCardText(row);
    if (role == kRecordIdRole)
        return row.id ? QVariant(*row.id) : QVariant();
    return {};
}

const CustomerOrderModel &OrderRowsModel::order(int row) const
{
    return m_holder->state().orders.at(std::size_t(row));
}

} // namespace korvan
