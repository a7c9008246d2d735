#pragma once

#include "core/blocs/form_cubit.h"
#include "features/master_data/staff/models/staff_member_model.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QGridLayout;

namespace korvan {

class KorvanTextField;
class SessionCubit;
class StaffCubit;
class StoreCubit;

// Invites a new colleague or edits a member, with the stores the member works in. It keeps what was
// typed until the member is stored: it closes on its own successful save, and a refused one leaves
// everything in place for another try.
class StaffFormDialog final : public QDialog
{
    Q_OBJECT
public:
    StaffFormDialog(std::shared_ptr<StaffCubit> staff, std::shared_ptr<StoreCubit> stores,
                    std::shared_ptr<SessionCubit> session, std::optional<StaffMemberModel> member,
                    QWidget *parent = nullptr);
    ~StaffFormDialog() override;

    [[nodiscard]] bool isNewMember() const { return !m_edited; }
    [[nodiscard]] QStringList chosenStoreIds() const;
    [[nodiscard]] const FormCubit<StaffMemberModel> &form() const { return *m_form; }

    [[nodiscard]] KorvanTextField *nameField() const { return m_name; }
    [[nodiscard]] KorvanTextField *emailField() const { return m_email; }
    [[nodiscard]] KorvanTextField *phoneField() const { return m_phone; }
    [[nodiscard]] KorvanTextField *jobTitleField() const { return m_jobTitle; }
    [[nodiscard]] QComboBox *roleBox() const { return m_role; }
    [[nodiscard]] QCheckBox *activeSwitch() const { return m_active; }
    [[nodiscard]] QPushButton *submitButton() const { return m_submit; }
    // The store chips, in the order of the stores holder.
    [[nodiscard]] const std::vector<QPushButton *> &storeChips() const { return m_storeChips; }

    void submit();

private:
    void buildStoreChips();
    void showActiveSubtitle();
    [[nodiscard]] StaffMemberModel memberToSave() const;

    std::shared_ptr<StaffCubit> m_staff;
    std::shared_ptr<StoreCubit> m_stores;
    std::shared_ptr<SessionCubit> m_session;
    std::optional<StaffMemberModel> m_edited;
    std::unique_ptr<FormCubit<StaffMemberModel>> m_form;
    QStringList m_initialStoreIds;

    KorvanTextField *m_name = nullptr;
    KorvanTextField *m_email = nullptr;
    KorvanTextField *m_phone = nullptr;
    KorvanTextField *m_jobTitle = nullptr;
    QComboBox *m_role = nullptr;
    QCheckBox *m_active = nullptr;
    QLabel *m_activeSubtitle = nullptr;
    QWidget *m_storeArea = nullptr;
    QGridLayout *m_storeGrid = nullptr;
    std::vector<QPushButton *> m_storeChips;
    QPushButton *m_submit = nullptr;
};

} // namespace korvan
