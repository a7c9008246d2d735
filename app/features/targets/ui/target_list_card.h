#pragma once

#include "features/targets/models/target_model.h"
#include "features/targets/models/target_progress_model.h"

#include <QFrame>

#include <functional>
#include <optional>

namespace korvan {

// One target in the list: its month, store and period, then either its quotas at a glance or, with a
// progress, the pacing of its categories; the card opens the detail, its buttons edit or delete.
class TargetListCard final : public QFrame
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> open;
        std::function<void()> edit;
        std::function<void()> remove;
    };

    TargetListCard(const TargetModel &target, const std::optional<TargetProgressModel> &progress, Actions actions,
                   QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void addProgress(const TargetModel &target, const TargetProgressModel &progress);
    void addQuotaBadges(const TargetModel &target);

    Actions m_actions;
};

// "dd/MM/yyyy - dd/MM/yyyy".
[[nodiscard]] QString formatTargetRange(const QDateTime &start, const QDateTime &end);

} // namespace korvan
