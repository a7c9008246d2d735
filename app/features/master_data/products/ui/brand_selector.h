#pragma once

#include <QFrame>

#include <memory>

class QComboBox;

namespace korvan {

class ProductsCubit;
class RoundActionButton;

// The products screen's brand choice: a drop-down of the holder's brands in list order, a button for a
// new brand and, once one is chosen, a button to rename it.
class BrandSelector final : public QFrame
{
    Q_OBJECT
public:
    BrandSelector(std::shared_ptr<ProductsCubit> cubit, QWidget *parent = nullptr);

    void render();

    [[nodiscard]] QComboBox *brandBox() const { return m_brands; }
    [[nodiscard]] RoundActionButton *newButton() const { return m_new; }
    [[nodiscard]] RoundActionButton *editButton() const { return m_edit; }

private:
    std::shared_ptr<ProductsCubit> m_cubit;
    QComboBox *m_brands = nullptr;
    RoundActionButton *m_new = nullptr;
    RoundActionButton *m_edit = nullptr;
};

} // namespace korvan
