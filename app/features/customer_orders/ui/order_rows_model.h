#pragma once

#include "features/customer_orders/models/customer_order_model.h"

#include <QAbstractListModel>

#include <memory>

namespace korvan {

class CustomerOrderListCubit;

// The order list's rows read in place from its holder: a new list resets the view, which then lays out
// and draws only the rows it shows. 10,000 orders cost neither a copy nor a widget.
class OrderRowsModel final : public QAbstractListModel
{
public:
    explicit OrderRowsModel(std::shared_ptr<const CustomerOrderListCubit> holder, QObject *parent = nullptr);

    // Tells the view the holder's orders are new.
    void refresh();

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] const CustomerOrderModel &order(int row) const;

private:
    std::shared_ptr<const CustomerOrderListCubit> m_holder;
    // The rows the view was told of; the holder's list may already be newer while its change is on its way.
    int m_count = 0;
};

} // namespace korvan
