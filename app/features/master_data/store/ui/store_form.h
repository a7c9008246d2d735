#pragma once

#include "core/blocs/form_cubit.h"
#include "features/master_data/store/models/store_model.h"

#include <QDialog>

#include <memory>
#include <optional>

class QComboBox;
class QPushButton;
class QStackedWidget;

namespace korvan {

class KorvanTextField;
class ProviderListCubit;
class StoreCubit;

// The form of a new store or of a stored one, as a modal dialog: name, address, postcode, town and
// province, and the default provider. It saves through the stores holder and closes on its own save
// only, with the green message; a failed save keeps it open with everything typed and says why.
class StoreForm final : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kSavedText = QStringLiteral("Negozio aggiornato con successo!");
    static inline const QString kSaveFailedText = QStringLiteral("Errore di salvataggio");
    static inline const QString kMultiBrandText = QStringLiteral("Nessun gestore (Multi-brand)");

    StoreForm(std::shared_ptr<StoreCubit> stores, std::shared_ptr<ProviderListCubit> providers,
              std::optional<StoreModel> store, QWidget *parent = nullptr);
    ~StoreForm() override;

    // Does nothing with an empty name; a name of blanks is saved as typed.
    void save();

    [[nodiscard]] const StoreModel &value() const;
    [[nodiscard]] KorvanTextField *nameField() const { return m_name; }
    [[nodiscard]] KorvanTextField *addressField() const { return m_address; }
    [[nodiscard]] KorvanTextField *zipCodeField() const { return m_zipCode; }
    [[nodiscard]] KorvanTextField *cityField() const { return m_city; }
    [[nodiscard]] KorvanTextField *provinceField() const { return m_province; }
    // The drop-down of the default provider; shown only when there are active providers to offer.
    [[nodiscard]] QComboBox *defaultProviderBox() const { return m_defaultProvider; }
    [[nodiscard]] KorvanTextField *noProviderField() const { return m_noProvider; }
    [[nodiscard]] QStackedWidget *providerArea() const { return m_providerArea; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }

private:
    void buildLayout(bool isNew);
    void showProviders();
    void saveFinished(bool saved);
    [[nodiscard]] QString saveLabel() const;

    std::shared_ptr<StoreCubit> m_stores;
    std::shared_ptr<ProviderListCubit> m_providers;
    bool m_isNew = true;
    std::unique_ptr<FormCubit<StoreModel>> m_form;

    KorvanTextField *m_name = nullptr;
    KorvanTextField *m_address = nullptr;
    KorvanTextField *m_zipCode = nullptr;
    KorvanTextField *m_city = nullptr;
    KorvanTextField *m_province = nullptr;
    QStackedWidget *m_providerArea = nullptr;
    QComboBox *m_defaultProvider = nullptr;
    KorvanTextField *m_noProvider = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace korvan
