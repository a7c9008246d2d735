#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QToolButton;

namespace korvan {

class BrandSelector;
class ModelsList;
class PageAppBar;
class ProductsCubit;

// Where brands and models are kept: pick a brand, then add, rename or switch off its models. Every
// showing reloads the brands; a failure shows as a snack bar message.
class ProductsScreen final : public QWidget
{
    Q_OBJECT
public:
    ProductsScreen(std::shared_ptr<ProductsCubit> cubit, std::function<void()> goBack, QWidget *parent = nullptr);

    [[nodiscard]] BrandSelector *brandSelector() const { return m_selector; }
    [[nodiscard]] ModelsList *modelsList() const { return m_models; }
    [[nodiscard]] QToolButton *backButton() const;

private:
    void render();

    std::shared_ptr<ProductsCubit> m_cubit;
    BrandSelector *m_selector = nullptr;
    ModelsList *m_models = nullptr;
    PageAppBar *m_appBar = nullptr;
};

} // namespace korvan
