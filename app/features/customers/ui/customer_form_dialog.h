#pragma once

#include "features/customers/models/customer_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace korvan {

class CustomerFormCubit;

// The customer form over the page that asked for it; onClosed receives the stored customer, or none
// when the form was left without saving.
void openCustomerFormDialog(QWidget *parent, std::shared_ptr<CustomerFormCubit> cubit, const CustomerModel &customer,
                            std::function<void(std::optional<CustomerModel>)> onClosed);

} // namespace korvan
