#pragma once

#include "features/customers/models/customer_model.h"

#include <QAbstractListModel>

#include <functional>
#include <memory>

namespace korvan {

class CustomersListCubit;

// The register's rows read in place from the holder: a new list resets the view, which then asks only
// for the rows it shows. 10,000 customers cost neither a copy nor a widget.
class CustomerRowsModel final : public QAbstractListModel
{
public:
    using RowText = std::function<QString(const CustomerModel &)>;

    CustomerRowsModel(std::shared_ptr<const CustomersListCubit> holder, RowText text, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] const CustomerModel &customer(int row) const;

private:
    std::shared_ptr<const CustomersListCubit> m_holder;
    RowText m_text;
    // The rows the view was told of; the holder's list may already be newer while its change is on its way.
    int m_count = 0;
};

} // namespace korvan
