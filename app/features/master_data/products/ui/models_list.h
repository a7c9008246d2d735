#pragma once

#include "features/master_data/products/models/model_model.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedLayout;

namespace korvan {

class ProductsCubit;

// The selected brand's models on the products screen: each with its edit button and the switch that
// takes it off every list of the program. Before a brand is chosen it asks for one.
class ModelsList final : public QWidget
{
    Q_OBJECT
public:
    ModelsList(std::shared_ptr<ProductsCubit> cubit, QWidget *parent = nullptr);

    void render();

    [[nodiscard]] QListWidget *list() const { return m_list; }
    [[nodiscard]] QLabel *heading() const { return m_heading; }
    [[nodiscard]] QPushButton *newButton() const { return m_new; }
    // What the list shows now: its hint, its progress or its models.
    [[nodiscard]] QWidget *shownPart() const;

private:
    void restyle();
    [[nodiscard]] QWidget *rowFor(const ModelModel &model);

    std::shared_ptr<ProductsCubit> m_cubit;
    QStackedLayout *m_parts = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_heading = nullptr;
    QPushButton *m_new = nullptr;
    QListWidget *m_list = nullptr;
    std::vector<ModelModel> m_shown;
};

} // namespace korvan
