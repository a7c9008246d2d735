#pragma once

#include "features/master_data/products/models/brand_model.h"
#include "features/master_data/products/models/model_model.h"

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

class QCompleter;
class QPushButton;

namespace korvan {

class KorvanTextField;
class ProductsCubit;

// Creates a brand and a model in one step from a model picker. The brand field suggests the given
// brands whose name holds the typed text. It closes with the created model, or with nothing when
// cancelled or when the creation failed (the holder keeps the failure).
class QuickProductDialog final : public QDialog
{
    Q_OBJECT
public:
    QuickProductDialog(std::vector<BrandModel> brands, std::shared_ptr<ProductsCubit> cubit, QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<ModelModel> &createdModel() const { return m_created; }
    [[nodiscard]] bool isCreating() const { return m_creating; }
    [[nodiscard]] KorvanTextField *brandField() const { return m_brand; }
    [[nodiscard]] KorvanTextField *modelField() const { return m_model; }
    [[nodiscard]] QCompleter *brandSuggestions() const { return m_suggestions; }
    [[nodiscard]] QPushButton *createButton() const { return m_create; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void modelCreated(const korvan::ModelModel &model);

private:
    void create();

    std::shared_ptr<ProductsCubit> m_cubit;
    std::optional<ModelModel> m_created;
    bool m_creating = false;
    KorvanTextField *m_brand = nullptr;
    KorvanTextField *m_model = nullptr;
    QCompleter *m_suggestions = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace korvan
