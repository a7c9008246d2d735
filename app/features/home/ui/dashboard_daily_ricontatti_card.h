#pragma once

#include "features/master_data/staff/models/staff_member_model.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace korvan {

class AppRouter;
class DashboardDailyRicontattiCubit;
class SessionCubit;
struct StaffDailyRicontattiSummary;

// Columns of the member grid for the width it has: 4 above 1100, 3 above 750, 2 above 480, else 1.
[[nodiscard]] int ricontattiGridColumns(int width);
// "2 addetti non hanno ancora raccolto alcun ricontatto oggi."; empty when nobody is at zero.
[[nodiscard]] QString ricontattiZeroWarning(int staffAtZero);

// Whether the session's member sees the call-back focus at all.
[[nodiscard]] bool showsRicontattiFocus(const std::optional<StaffMemberModel> &member);

// "FOCUS RICONTATTI DI OGGI": who of the store has collected call-backs today, shown only to members the
// session says may see it (a display choice: it shows nothing they could not read), and taking no room
// for the others.
class DashboardDailyRicontattiCard final : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kCompactWidth = 600;

    DashboardDailyRicontattiCard(AppRouter &router, std::shared_ptr<SessionCubit> session,
                                 std::shared_ptr<DashboardDailyRicontattiCubit> holder, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void followSession();
    void render();
    [[nodiscard]] QWidget *header();
    void addBody();
    void addOverview();
    [[nodiscard]] QWidget *memberItem(const StaffDailyRicontattiSummary &summary, bool oneColumn, QWidget *parent);
    void memberTapped(const StaffDailyRicontattiSummary &summary);

    AppRouter &m_router;
    std::shared_ptr<SessionCubit> m_session;
    std::shared_ptr<DashboardDailyRicontattiCubit> m_holder;
    QVBoxLayout *m_outer = nullptr;
    // The layout of the content drawn last.
    QVBoxLayout *m_column = nullptr;
    bool m_compact = false;
    int m_columns = 0;
};

} // namespace korvan
