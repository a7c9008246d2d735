/*
 * Shows the cubit's customer list to a Qt view without copying it. Its change signal resets the
 * view and takes the new row count; cells are then read by row number from the list the cubit
 * holds at that moment.
 */
#include "features/customers/ui/customer_rows_model.h"

#include "core/widgets/record_table_model.h"
#include "features/customers/blocs/customers_list_cubit.h"

namespace korvan {

CustomerRowsModel::CustomerRowsModel(std::shared_ptr<const CustomersListCubit> holder, RowText text, QObject *parent)
    : QAbstractListModel(parent), m_holder(std::move(holder)), m_text(std::move(text)),
      m_count(int(m_holder->state().rows.size()))
{
    connect(m_holder.get(), &StateHolder::changed, this, [this] {
        beginResetModel();
        m_count = int(m_holder->state().rows.size());
        endResetModel();
    });
}

int CustomerRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant CustomerRowsModel::data(const QModelIndex &index, int role) const
{
    // The list can have shrunk before the reset: with m_count 5 and 3 rows left, row 4 passes
    // checkIndex but would make at() throw, so it reads as empty.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || std::size_t(index.row()) >= m_holder->state().rows.size())
        return {};
    const CustomerModel &row = customer(index.row());
    if (role == Qt::DisplayRole)
        return m_text(row);
    if (role == kRecordIdRole)
        return row.id ? QVariant(*row.id) : QVariant();
    return {};
}

const CustomerModel &CustomerRowsModel::customer(int row) const
{
    return m_holder->state().rows.at(std::size_t(row));
}

} // namespace korvan
