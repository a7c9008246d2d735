#pragma once

#include "core/widgets/forms/record_form_builder.h"
#include "features/master_data/providers/blocs/provider_form_cubit.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvan {

class ColorSwatch;
class KorvanTextField;
class PageAppBar;
class ProviderLocationDialog;
class ProviderRoleChip;

// The provider form: general data, colour, roles, fiscal data, the stores it is offered in and its
// locations. The text fields reach the holder when "Salva" is pressed; everything else at once.
class ProviderFormScreen final : public QWidget
{
    Q_OBJECT
public:
    using Close = std::function<void()>;

    static inline const QStringList kSwatches{
        QStringLiteral("#E60000"), QStringLiteral("#0047BB"), QStringLiteral("#F4811F"), QStringLiteral("#FFCC00"),
        QStringLiteral("#00A859"), QStringLiteral("#8E44AD"), QStringLiteral("#2C3E50"), QStringLiteral("#607D8B")};

    // companyId is the company of the session's current store; close goes back to where the form was
    // opened.
    ProviderFormScreen(std::shared_ptr<ProviderFormCubit> cubit, std::optional<ProviderModel> provider,
                       QString companyId, Close close, QWidget *parent = nullptr);

    void save();
    // Opens the location dialog, empty or for the location at the index.
    ProviderLocationDialog *openLocationDialog(std::optional<int> index);

    [[nodiscard]] PageAppBar *appBar() const { return m_appBar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kPairsSideBySideFrom = 560;

    void buildLayout();
    QWidget *buildForm();
    void addBlockTitle(QVBoxLayout *column, const QString &title, const QString &hint = {});
    // A row of two fields, which stacks on a narrow window.
    [[nodiscard]] QBoxLayout *addPair(QVBoxLayout *column);
    void render();
    void renderStores(const ProviderFormState &state);
    void renderLocations(const ProviderFormState &state);
    [[nodiscard]] QWidget *locationRow(int index, const ProviderLocationModel &location);
    void reactToStatus(const ProviderFormState &state);

    std::shared_ptr<ProviderFormCubit> m_cubit;
    std::optional<ProviderModel> m_given;
    QString m_companyId;
    Close m_close;
    ProviderFormStatus m_shownStatus = ProviderFormStatus::initial;
    // False until the first load has answered: what is picked before would be replaced by it.
    bool m_ready = false;
    QWidget *m_form = nullptr;
    std::unique_ptr<RecordFormBuilder<ProviderDraft>> m_fields;
    // The rows of two fields, which stack on a narrow window.
    std::vector<QBoxLayout *> m_pairs;
    PageAppBar *m_appBar = nullptr;
    QPushButton *m_save = nullptr;
    QStackedWidget *m_body = nullptr;
    KorvanTextField *m_name = nullptr;
    KorvanTextField *m_businessName = nullptr;
    KorvanTextField *m_vatNumber = nullptr;
    KorvanTextField *m_fiscalCode = nullptr;
    KorvanTextField *m_sdiCode = nullptr;
    KorvanTextField *m_emailPec = nullptr;
    std::vector<ColorSwatch *> m_swatches;
    std::vector<std::pair<ProviderRole, ProviderRoleChip *>> m_roleChips;
    QWidget *m_stores = nullptr;
    QWidget *m_locations = nullptr;
    // What the two rebuilt blocks show, so that they are rebuilt only when it changed.
    std::optional<std::vector<StoreChoice>> m_shownStores;
    std::optional<QList<ProviderLocationModel>> m_shownLocations;
};

} // namespace korvan
