#pragma once

#include "features/master_data/products/models/brand_model.h"
#include "features/master_data/products/models/model_model.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace korvan {

class KorvanTextField;
class ProductsCubit;

struct CatalogueNameDialogOptions
{
    QString title;
    QString label;
    QString hint;
    QString text;
    // Whether a name of blanks only is taken (and stored empty) or ignored like an empty one.
    bool acceptsBlank = false;
};

// The one-field dialog that names a brand or a model. "Salva" or the done key hands the text, as
// typed, to onSave and closes the dialog; a text it does not accept leaves it open.
class CatalogueNameDialog final : public QDialog
{
    Q_OBJECT
public:
    CatalogueNameDialog(CatalogueNameDialogOptions options, std::function<void(QString)> onSave,
                        QWidget *parent = nullptr);

    [[nodiscard]] KorvanTextField *nameField() const { return m_name; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }

private:
    void submit();

    CatalogueNameDialogOptions m_options;
    std::function<void(QString)> m_onSave;
    KorvanTextField *m_name = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

// Open over the screen and delete themselves when closed; the save runs on without being waited for.
CatalogueNameDialog *showBrandDialog(QWidget *screen, std::shared_ptr<ProductsCubit> cubit,
                                     std::optional<BrandModel> brand = std::nullopt);
CatalogueNameDialog *showModelDialog(QWidget *screen, std::shared_ptr<ProductsCubit> cubit,
                                     std::optional<ModelModel> model = std::nullopt);

} // namespace korvan
