#pragma once

#include "features/master_data/staff/models/staff_member_model.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace korvan {

class FlowLayout;
class StaffCubit;
class StaffSelectorCard;

// "Chi sei?": the active staff as cards in a centred grid that flows onto as many lines as the width needs,
// following the staff holder while open (a list that finishes loading shows without reopening). A card
// closes it with its member; "Annulla", Escape or a click beside it with nobody.
class StaffSelectorModal final : public QDialog
{
    Q_OBJECT
public:
    explicit StaffSelectorModal(std::shared_ptr<StaffCubit> staff, QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<StaffMemberModel> &chosen() const { return m_chosen; }
    [[nodiscard]] const std::vector<StaffSelectorCard *> &cards() const { return m_cards; }
    [[nodiscard]] QWidget *spinner() const { return m_spinner; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    [[nodiscard]] QWidget *grid() const { return m_grid; }

private:
    void render();

    std::shared_ptr<StaffCubit> m_staff;
    std::optional<StaffMemberModel> m_chosen;
    QWidget *m_spinner = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_grid = nullptr;
    FlowLayout *m_flow = nullptr;
    std::vector<StaffSelectorCard *> m_cards;
};

} // namespace korvan
