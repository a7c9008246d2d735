#pragma once

#include "features/targets/models/target_model.h"
#include "features/targets/models/target_progress_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;
class QTabWidget;
class QVBoxLayout;

namespace korvan {

class PageAppBar;
class TargetDetailCubit;

// How one target is going: the store's categories on one tab, each member's on the other; every
// category leads to the operations behind it.
class TargetDetailScreen final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> back;
        std::function<void(const TargetModel &)> edit;
        // A category of the target, with a member (id and shown name) or for the whole store.
        std::function<void(const TargetModel &, const CategoryProgress &, std::optional<QString> staffId,
                           std::optional<QString> staffName)>
            openOperations;
    };

    TargetDetailScreen(std::shared_ptr<TargetDetailCubit> cubit, Actions actions, QWidget *parent = nullptr);

    [[nodiscard]] QTabWidget *tabs() const { return m_tabs; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void placeSpacing();
    void fillStoreTab(const TargetProgressModel &progress);
    void fillStaffTab(const TargetModel &target, const TargetProgressModel &progress);

    std::shared_ptr<TargetDetailCubit> m_cubit;
    Actions m_actions;
    PageAppBar *m_bar = nullptr;
    QLabel *m_storeChip = nullptr;
    QLabel *m_range = nullptr;
    QStackedLayout *m_pages = nullptr;
    QTabWidget *m_tabs = nullptr;
    QVBoxLayout *m_storeColumn = nullptr;
    QVBoxLayout *m_staffColumn = nullptr;
    std::optional<TargetProgressModel> m_shownProgress;
    std::optional<TargetModel> m_shownTarget;
};

} // namespace korvan
