#pragma once

#include "features/targets/models/target_model.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace korvan {

class PullToRefresh;
class StoreCubit;
class TargetListCubit;

// "Obiettivi & Target": the company's monthly store targets, newest first, each with its live pacing,
// limited to one store or not; from here a target is created, edited, deleted or opened.
class TargetListScreen final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> newTarget;
        std::function<void(const TargetModel &)> editTarget;
        std::function<void(const TargetModel &)> openTarget;
    };

    TargetListScreen(std::shared_ptr<TargetListCubit> cubit, std::shared_ptr<StoreCubit> stores, Actions actions,
                     QWidget *parent = nullptr);

    [[nodiscard]] QComboBox *storeSelector() const { return m_store; }
    [[nodiscard]] PullToRefresh *pullToRefresh() const { return m_pull; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void renderStores();
    void fillList();
    QCoro::Task<> confirmDelete(TargetModel target);

    std::shared_ptr<TargetListCubit> m_cubit;
    std::shared_ptr<StoreCubit> m_stores;
    Actions m_actions;
    QBoxLayout *m_header = nullptr;
    QComboBox *m_store = nullptr;
    QStackedLayout *m_pages = nullptr;
    QLabel *m_error = nullptr;
    QVBoxLayout *m_list = nullptr;
    PullToRefresh *m_pull = nullptr;
};

} // namespace korvan
