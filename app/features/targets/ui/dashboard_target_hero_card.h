#pragma once

#include "features/targets/models/target_model.h"
#include "features/targets/models/target_progress_model.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace korvan {

class Clock;
class DashboardTargetProgressCubit;
class SessionCubit;

// The home card of the month's target: per category what is still needed each day, the store's for
// managers and administrators, the member's own for everybody else. It follows its holder and the
// session and loads nothing itself; a failed load keeps what it showed.
class DashboardTargetHeroCard final : public QFrame
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const TargetModel &)> openDetail;
        std::function<void()> openList;
        // A category's operations for the target's period, of one member or of the whole store.
        std::function<void(const TargetModel &, const CategoryProgress &, std::optional<QString> staffId)>
            openOperations;
    };

    DashboardTargetHeroCard(std::shared_ptr<DashboardTargetProgressCubit> cubit, std::shared_ptr<SessionCubit> session,
                            std::shared_ptr<Clock> clock, Actions actions, QWidget *parent = nullptr);

    [[nodiscard]] bool showsAll() const { return m_showAll; }
    // Who looks at the card and from which store; the session's, whenever it changes.
    void showFor(std::optional<StaffMemberModel> member, std::optional<StoreModel> store);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *loadingCard();
    QWidget *failedCard();
    QWidget *noTargetCard();
    QWidget *heroContent();
    QWidget *inLineBanner(const QList<CategoryProgress> &inLine, qsizetype active, qsizetype behind, bool storeView);
    QWidget *footer(const TargetProgressModel &store);
    void openOperations(const CategoryProgress &category, bool storeView);

    std::shared_ptr<DashboardTargetProgressCubit> m_cubit;
    std::shared_ptr<SessionCubit> m_session;
    std::shared_ptr<Clock> m_clock;
    Actions m_actions;
    QVBoxLayout *m_column = nullptr;
    std::optional<StaffMemberModel> m_member;
    std::optional<StoreModel> m_store;
    bool m_showAll = false;
    bool m_compact = false;
    int m_widthBand = -1;
};

} // namespace korvan
