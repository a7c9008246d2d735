#pragma once

#include "features/master_data/staff/models/staff_member_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace korvan {

class ProgressSpinner;
class SessionCubit;
class StaffCubit;

// A form's "Assegnato A" row: one chip per member of the store loaded last, the chosen one
// highlighted. It never changes its own choice: the form hands the new choice back.
class StaffSection final : public QWidget
{
    Q_OBJECT
public:
    using OnStaffSelected = std::function<void(const StaffMemberModel &)>;

    StaffSection(QString label, std::optional<QString> selectedStaffId, OnStaffSelected onStaffSelected,
                 std::shared_ptr<StaffCubit> staff, std::shared_ptr<SessionCubit> session, QWidget *parent = nullptr);
    ~StaffSection() override;

    // The choice as the embedding form now holds it; none shows the session's own member as chosen.
    void setSelectedStaffId(std::optional<QString> selectedStaffId);

    [[nodiscard]] const std::vector<QPushButton *> &chips() const { return m_chips; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }

private:
    void render();
    [[nodiscard]] std::optional<QString> effectiveSelection() const;
    QPushButton *chipFor(const StaffMemberModel &member, bool chosen);

    OnStaffSelected m_onStaffSelected;
    std::shared_ptr<StaffCubit> m_staff;
    std::shared_ptr<SessionCubit> m_session;
    std::optional<QString> m_selectedStaffId;
    // The choice the chips showed when last rendered, from which a new choice's highlight moves.
    std::optional<QString> m_shownSelection;
    bool m_rendered = false;

    ProgressSpinner *m_busy = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    std::vector<QPushButton *> m_chips;
};

} // namespace korvan
