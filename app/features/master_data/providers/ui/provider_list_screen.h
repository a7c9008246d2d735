#pragma once

#include "core/widgets/record_table_model.h"
#include "features/master_data/providers/models/provider_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace korvan {

class ProviderListCubit;
class ProviderRoleChip;

// The providers of the session's current store, filtered by one role at a time; a row opens the
// provider's form, the floating button a new one.
class ProviderListScreen final : public QWidget
{
    Q_OBJECT
public:
    using CurrentStoreId = std::function<std::optional<QString>()>;
    // Opens the provider form: with a provider to edit, or none for a new one.
    using OpenForm = std::function<void(std::optional<ProviderModel>)>;

    ProviderListScreen(std::shared_ptr<ProviderListCubit> cubit, CurrentStoreId currentStoreId, OpenForm openForm,
                       QWidget *parent = nullptr);

    // The page is shown again after the form it opened was closed: the store's providers are read again.
    void cameBack();

    [[nodiscard]] std::optional<ProviderRole> chosenRole() const { return m_role; }
    [[nodiscard]] QListView *list() const { return m_list; }
    [[nodiscard]] const RecordTableModel<ProviderModel> &rows() const { return *m_rows; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLayout();
    QWidget *buildRoleFilter();
    void placeChips(bool wide);
    void chooseRole(std::optional<ProviderRole> role);
    void render();
    void open(std::optional<ProviderModel> provider);

    std::shared_ptr<ProviderListCubit> m_cubit;
    CurrentStoreId m_currentStoreId;
    OpenForm m_openForm;
    std::optional<ProviderRole> m_role;
    // The store whose providers are read again when the form comes back.
    std::optional<QString> m_returnStoreId;
    RecordTableModel<ProviderModel> *m_rows = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_message = nullptr;
    QListView *m_list = nullptr;
    QWidget *m_wrapChips = nullptr;
    QScrollArea *m_scrollChips = nullptr;
    QWidget *m_scrollRow = nullptr;
    QPushButton *m_allChip = nullptr;
    std::vector<std::pair<ProviderRole, ProviderRoleChip *>> m_roleChips;
    std::optional<bool> m_chipsWide;
    QPushButton *m_newButton = nullptr;
};

} // namespace korvan
