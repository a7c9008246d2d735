#pragma once

#include "features/home/blocs/daily_ricontatti_summary.h"

#include <QDialog>

#include <functional>

namespace korvan {

// One member's operations of today that carry call-backs, each row closing the sheet and opening the
// operation through onOpen.
class RicontattiMemberSheet final : public QDialog
{
    Q_OBJECT
public:
    RicontattiMemberSheet(const StaffDailyRicontattiSummary &summary,
                          std::function<void(const OperationModel &)> onOpen, QWidget *parent = nullptr);

private:
    [[nodiscard]] QWidget *operationRow(const OperationModel &operation, QWidget *parent);

    std::function<void(const OperationModel &)> m_onOpen;
};

// "1 ricontatto oggi • (5 nel mese)", as the sheet sums a member up.
[[nodiscard]] QString memberSheetLine(int todayCount, int monthCount);

} // namespace korvan
