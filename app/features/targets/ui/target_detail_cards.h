#pragma once

#include "features/targets/models/target_model.h"
#include "features/targets/models/target_progress_model.h"

#include <QFrame>

#include <functional>

class QWidget;

namespace korvan {

// The detail page's summary of the store: the pills of the pacing counts, the quotas taken, the working
// days and the four rate badges.
[[nodiscard]] QWidget *targetSummaryCard(const TargetProgressModel &progress, QWidget *parent);

// One category of the store: its figures against S1 and S2, the rates it needs and its projection; a tap
// opens the operations behind it.
[[nodiscard]] QWidget *targetCategoryCard(const CategoryProgress &category, std::function<void()> openOperations,
                                          QWidget *parent);

// One member's share with its progress; it unfolds into a row per active category, each leading to the
// member's operations of that category.
[[nodiscard]] QWidget *
targetStaffCard(const IndividualTargetModel &share, const TargetProgressModel *progress,
                std::function<void(const CategoryProgress &, const QString &name)> openOperations, QWidget *parent);

// The colours of the badge of a needed rate against the rate so far: in line, to push, or late.
[[nodiscard]] TargetPacingStatus neededRateLook(double required, double actual);

// A frame that answers a left click, for cards that lead somewhere.
class ClickableFrame : public QFrame
{
    Q_OBJECT
public:
    ClickableFrame(std::function<void()> onClick, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onClick;
};

} // namespace korvan
