#pragma once

#include "features/customers/ui/customer_form_screen.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace korvan {

class CustomerFormCubit;

// The customer form, with the customer's files, over the page that asked for it (from the widget that asked), and
// going with it; onClosed receives the stored customer, or none when the form was left without saving.
void openCustomerFormDialog(QWidget *asker, std::shared_ptr<CustomerFormCubit> cubit, const CustomerModel &customer,
                            CustomerFormScreen::Files files,
                            std::function<void(std::optional<CustomerModel>)> onClosed);

} // namespace korvan
