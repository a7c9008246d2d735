#pragma once

#include "features/master_data/providers/models/provider_location_model.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QPushButton;

namespace korvan {

class KorvanTextField;

// Adds a site or lab of a provider, or edits one. Nothing is written here: the dialog hands the
// location back to the form, which keeps it until its own save.
class ProviderLocationDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit ProviderLocationDialog(std::optional<ProviderLocationModel> location, QWidget *parent = nullptr);

    // The location made of the fields, once "Conferma" found them valid; none before or after "Annulla".
    [[nodiscard]] const std::optional<ProviderLocationModel> &result() const { return m_result; }

    [[nodiscard]] QCheckBox *mainSwitch() const { return m_main; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }

private:
    void buildLayout();
    void confirm();

    std::optional<ProviderLocationModel> m_given;
    std::optional<ProviderLocationModel> m_result;
    KorvanTextField *m_name = nullptr;
    KorvanTextField *m_address = nullptr;
    KorvanTextField *m_city = nullptr;
    KorvanTextField *m_province = nullptr;
    KorvanTextField *m_zip = nullptr;
    KorvanTextField *m_contact = nullptr;
    QCheckBox *m_main = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace korvan
