#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace korvan {

class PickerDialog;
class ProductsCubit;
class QuickProductDialog;

struct SharedModelSectionOptions
{
    std::optional<QString> selectedModelId;
    std::optional<QString> selectedModelName;
    // The tile's title: the role of the device in the host's form.
    QString label;
    std::optional<QColor> backgroundColor;
    // Absent: the theme's divider colour.
    std::optional<QColor> borderColor;
    // Called once per choice with the model's id (empty when it has none) and its display name.
    std::function<void(const QString &id, const QString &name)> onModelSelected;
};

// The field with which a form picks a device model: a tile with the current choice that opens the
// model picker over the form. It keeps no choice of its own: the host stores what onModelSelected
// reports and builds the section again. The picker searches through the program's catalogue holder
// and can create a brand and a model on the spot.
class SharedModelSection final : public QWidget
{
    Q_OBJECT
public:
    SharedModelSection(SharedModelSectionOptions options, std::shared_ptr<ProductsCubit> cubit,
                       QWidget *parent = nullptr);

    // The picker, over the host window; it deletes itself when closed.
    PickerDialog *openSheet();
    [[nodiscard]] PickerDialog *sheet() const { return m_sheet; }
    [[nodiscard]] QuickProductDialog *quickDialog() const { return m_quick; }
    [[nodiscard]] QLabel *subtitleLabel() const { return m_subtitle; }
    [[nodiscard]] bool hasChoice() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void restyle();
    void openQuickDialog();

    SharedModelSectionOptions m_options;
    std::shared_ptr<ProductsCubit> m_cubit;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_arrow = nullptr;
    QPointer<PickerDialog> m_sheet;
    QPointer<QuickProductDialog> m_quick;
};

} // namespace korvan
