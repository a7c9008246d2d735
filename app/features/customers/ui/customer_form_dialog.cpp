/*
 * Wraps the customer form in a dialog and reports how it ended. The form's close callback leaves
 * its result in a shared slot and closes the window; the finished signal then hands that slot to
 * onClosed, so a dialog dismissed in another way reports an empty one.
 */
#include "features/customers/ui/customer_form_dialog.h"

#include "core/widgets/dialogs/sheet_lifetime.h"
#include "features/customers/blocs/customer_form_cubit.h"
#include "features/customers/ui/customer_form_screen.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

void openCustomerFormDialog(QWidget *asker, std::shared_ptr<CustomerFormCubit> cubit, const CustomerModel &customer,
                            CustomerFormScreen::Files files, std::function<void(std::optional<CustomerModel>)> onClosed)
{
    auto *dialog = new QDialog(pageOf(asker));
    dialog->setObjectName(u"customerFormDialog"_s);
    deleteOnClose(dialog);
    dialog->resize(640, 720);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    // Shared, because the form's callback writes it and the finished handler reads it, both after
    // this function has returned.
    auto result = std::make_shared<std::optional<CustomerModel>>();
    const QPointer<QDialog> window = dialog;
    column->addWidget(new CustomerFormScreen(
        std::move(cubit), customer, customer.id,
        [window, result](std::optional<CustomerModel> stored) {
            *result = std::move(stored);
            if (window)
                window->close();
        },
        std::move(files), dialog));
    QObject::connect(dialog, &QDialog::finished, dialog, [result, onClosed = std::move(onClosed)] {
        if (onClosed)
            onClosed(*result);
    });
    dialog->open();
}

} // namespace korvan
