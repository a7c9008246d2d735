#pragma once

#include "features/master_data/staff/models/staff_member_model.h"
#include "features/operations/models/operation_date_presets.h"
#include "features/operations/models/operation_filter_params.h"

#include "core/blocs/cubit.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace korvan {

class Clock;
class StaffCubit;

// "Filtri Avanzati": the type and sub-type, the staff member and the creation period of the operation
// list, edited on a copy of the list's filters. Nothing changes until "Applica Filtri"; the search text
// and the store pass through, and a target's category survives only while its type stays selected.
class OperationFilterSheet final : public QDialog
{
    Q_OBJECT
public:
    using Apply = std::function<void(const OperationFilterParams &)>;
    using Reset = std::function<void()>;
    // "Personalizzato...": the days picked, or none when the picker was cancelled.
    using RangePicker =
        std::function<std::optional<std::pair<QDate, QDate>>(QWidget *parent, QDate first, QDate last, QDate today)>;

    // The staff the sheet offers: the current store's, or the company's while no store's is loaded,
    // inactive members included (a filter may name one); the chips follow each change announced.
    struct Staff
    {
        std::function<std::vector<StaffMemberModel>()> members;
        QPointer<StateHolder> changes;

        [[nodiscard]] static Staff of(const std::shared_ptr<StaffCubit> &staff);
    };

    OperationFilterSheet(OperationFilterParams filters, Staff staff, std::shared_ptr<Clock> clock, Apply apply,
                         Reset reset, QWidget *parent = nullptr);

    // Opens the sheet over the context and returns once it is closed.
    static void show(QWidget *context, const OperationFilterParams &filters, Staff staff, std::shared_ptr<Clock> clock,
                     Apply apply, Reset reset);

    void setRangePicker(RangePicker picker) { m_pickRange = std::move(picker); }
    [[nodiscard]] static std::optional<std::pair<QDate, QDate>> pickDays(QWidget *parent, QDate first, QDate last,
                                                                         QDate today);

    // The filters "Applica Filtri" would hand over now.
    [[nodiscard]] OperationFilterParams result() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildTypeSection();
    QWidget *buildSubTypeSection();
    QWidget *buildStaffSection();
    QWidget *buildPeriodSection();
    void selectType(std::optional<OperationType> type);
    void setDatePreset(OperationDatePreset preset);
    void pickCustomRange();
    void renderTypes();
    void renderSubTypes();
    void renderStaff();
    void renderPeriod();

    const OperationFilterParams m_start;
    Staff m_staff;
    std::shared_ptr<Clock> m_clock;
    Apply m_apply;
    Reset m_reset;
    RangePicker m_pickRange = &OperationFilterSheet::pickDays;

    std::optional<OperationType> m_type;
    std::optional<StaffMemberModel> m_member;
    std::optional<DateTimeRange> m_range;

    QWidget *m_typeChips = nullptr;
    QWidget *m_subTypeSection = nullptr;
    QWidget *m_subTypeChips = nullptr;
    QLineEdit *m_subType = nullptr;
    QWidget *m_staffChips = nullptr;
    QPushButton *m_always = nullptr;
    QWidget *m_rangeLine = nullptr;
    QLabel *m_rangeText = nullptr;
};

} // namespace korvan
