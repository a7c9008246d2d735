#pragma once

#include "features/targets/models/target_model.h"

#include <QFrame>

#include <array>
#include <functional>

class QLabel;
class QToolButton;

namespace korvan {

class QuotaInput;

// One member's quotas in the editor: a header with the initial, the name and the two sums that unfolds
// into the fourteen rows of S1 and S2 inputs. The inputs live from the first unfolding on.
class StaffQuotaCard final : public QFrame
{
    Q_OBJECT
public:
    StaffQuotaCard(std::function<void(const TargetMetrics &)> onChange, QWidget *parent = nullptr);

    void display(const IndividualTargetModel &share);
    void setExpanded(bool expanded);
    [[nodiscard]] bool isExpanded() const { return m_body && m_body->isVisible(); }
    [[nodiscard]] QToolButton *header() const { return m_header; }
    [[nodiscard]] QLabel *summary() const { return m_summary; }
    [[nodiscard]] QuotaInput *input(size_t row, int level) const;

private:
    void buildBody();

    std::function<void(const TargetMetrics &)> m_onChange;
    TargetMetrics m_metrics;
    QToolButton *m_header = nullptr;
    QLabel *m_initial = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_noQuota = nullptr;
    QLabel *m_summary = nullptr;
    QWidget *m_body = nullptr;
    std::array<std::array<QuotaInput *, 2>, 14> m_inputs{};
};

} // namespace korvan
