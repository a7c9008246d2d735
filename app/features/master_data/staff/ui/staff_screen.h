#pragma once

#include "core/widgets/record_table_model.h"
#include "features/master_data/staff/models/staff_member_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QListView;
class QPropertyAnimation;
class QPushButton;

namespace korvan {

class ProgressSpinner;
class SessionCubit;
class StaffCardDelegate;
class StaffCubit;
class StoreCubit;

// "Anagrafica Personale": the company's staff, or one store's, as cards. Admins and managers add,
// open and act on members; everybody else only reads. The controls mirror the backend's rules, which
// decide.
class StaffScreen final : public QWidget
{
    Q_OBJECT
public:
    using GoBack = std::function<void()>;

    StaffScreen(std::shared_ptr<StaffCubit> staff, std::shared_ptr<StoreCubit> stores,
                std::shared_ptr<SessionCubit> session, GoBack goBack, QWidget *parent = nullptr);
    ~StaffScreen() override;

    [[nodiscard]] bool canManageStaff() const;
    // The members shown, one card each, in the list that draws them.
    [[nodiscard]] const RecordTableModel<StaffMemberModel> &cards() const { return *m_rows; }
    [[nodiscard]] QListView *cardList() const { return m_list; }
    [[nodiscard]] StaffCardDelegate *cardDelegate() const { return m_cards; }
    [[nodiscard]] QPushButton *wholeCompanyChip() const { return m_wholeCompany; }
    [[nodiscard]] QComboBox *storeFilter() const { return m_storeFilter; }
    [[nodiscard]] QPushButton *addButton() const { return m_add; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }

    // The form for a new member (none) or an existing one; modal, so it returns when closed.
    void openForm(std::optional<StaffMemberModel> member);
    // The menu of a member's card, shown at `at` on the screen; it goes when closed.
    void openCardMenu(const StaffMemberModel &member, QPoint at);
    void inviteOrReset(const StaffMemberModel &member);
    void toggleActive(const StaffMemberModel &member);

private:
    void buildLayout();
    void render();
    void renderStoreFilter();
    void storeChosen(int index);
    void slideStoreFilter(bool shown);
    [[nodiscard]] const std::vector<StaffMemberModel> &shownMembers() const;

    std::shared_ptr<StaffCubit> m_staff;
    std::shared_ptr<StoreCubit> m_stores;
    std::shared_ptr<SessionCubit> m_session;
    GoBack m_goBack;
    std::optional<QString> m_chosenStoreId;
    bool m_wasError = false;
    bool m_shownManaged = false;

    QPushButton *m_wholeCompany = nullptr;
    QWidget *m_filterRow = nullptr;
    QComboBox *m_storeFilter = nullptr;
    QListView *m_list = nullptr;
    RecordTableModel<StaffMemberModel> *m_rows = nullptr;
    StaffCardDelegate *m_cards = nullptr;
    ProgressSpinner *m_busy = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_add = nullptr;
    QPropertyAnimation *m_filterSlide = nullptr;
};

} // namespace korvan
