#pragma once

#include <QWidget>

#include <memory>

class QStackedLayout;

namespace korvan {

class AppLifecycle;
class UpdateCard;
class UpdateCubit;

// The layer above every page that announces a new version: the wrapped content alone, or the content
// under a dark layer that takes all input with the update card in its centre. An optional update can be
// postponed; a mandatory one stays until the program ends for its installation.
class GlobalUpdateChecker final : public QWidget
{
    Q_OBJECT
public:
    GlobalUpdateChecker(QWidget *child, std::shared_ptr<UpdateCubit> cubit, std::shared_ptr<AppLifecycle> lifecycle,
                        QWidget *parent = nullptr);
    ~GlobalUpdateChecker() override;

    [[nodiscard]] QWidget *child() const { return m_child; }
    [[nodiscard]] bool isLayerShown() const;

private:
    void makeLayer();
    void render();

    QWidget *m_child = nullptr;
    std::shared_ptr<UpdateCubit> m_cubit;
    std::shared_ptr<AppLifecycle> m_lifecycle;
    QStackedLayout *m_stack = nullptr;
    // The dark layer and its card, made when a version is first announced.
    QWidget *m_layer = nullptr;
    UpdateCard *m_card = nullptr;
};

} // namespace korvan
