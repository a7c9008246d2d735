#pragma once

#include "features/attachments/attachments.h"
#include "features/customers/models/customer_model.h"
#include "features/customers/ui/customer_fields_form.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QPushButton;

namespace korvan {

class AttachmentsBloc;
class CustomerFormCubit;
class CustomerKindChips;
class PageAppBar;
class SharedAttachmentsSection;

// Creates or edits one customer. Opened with a customer it shows it at once; with only an id it fills
// the fields when the stored customer arrives, never over text already typed. Closes with the stored
// customer after its own save, with none when left otherwise.
class CustomerFormScreen final : public QWidget
{
    Q_OBJECT
public:
    using Close = std::function<void(std::optional<CustomerModel>)>;

    // The customer's files: a new customer's are kept in memory until it has its id.
    struct Files
    {
        std::shared_ptr<AttachmentsBloc> holder;
        AttachmentServices services;
    };

    CustomerFormScreen(std::shared_ptr<CustomerFormCubit> cubit, std::optional<CustomerModel> customer,
                       std::optional<QString> customerId, Close close, Files files = {}, QWidget *parent = nullptr);

    [[nodiscard]] PageAppBar *appBar() const { return m_bar; }
    [[nodiscard]] KorvanTextField *nameField() const { return m_fields->nameField(); }
    [[nodiscard]] KorvanTextField *phoneField() const { return m_fields->phoneField(); }
    [[nodiscard]] KorvanTextField *alternativeField() const { return m_fields->alternativeField(); }
    [[nodiscard]] KorvanTextField *emailField() const { return m_fields->emailField(); }
    [[nodiscard]] KorvanTextField *fiscalCodeField() const { return m_fields->fiscalCodeField(); }
    [[nodiscard]] KorvanTextField *noteField() const { return m_fields->noteField(); }
    [[nodiscard]] CustomerKindChips *kindChips() const { return m_fields->kindChips(); }
    [[nodiscard]] QCheckBox *doNotDisturb() const { return m_doNotDisturb; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    // None when the form was opened without a files holder.
    [[nodiscard]] SharedAttachmentsSection *filesCard() const { return m_filesCard; }

private:
    void render();
    void save();
    void tellSaveFailure();
    [[nodiscard]] QCoro::Task<std::optional<QString>> quickSave();

    std::shared_ptr<CustomerFormCubit> m_cubit;
    Close m_close;
    bool m_toldLoadFailure = false;
    PageAppBar *m_bar = nullptr;
    CustomerFieldsForm *m_fields = nullptr;
    QCheckBox *m_doNotDisturb = nullptr;
    QPushButton *m_save = nullptr;
    Files m_files;
    SharedAttachmentsSection *m_filesCard = nullptr;
};

} // namespace korvan
