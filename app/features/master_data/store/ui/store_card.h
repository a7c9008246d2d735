#pragma once

#include "features/master_data/store/models/store_model.h"
#include "features/master_data/store/ui/store_links_dialog.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace korvan {

class ElidedLabel;
class StoreCubit;

// What a card reads besides its store: the holder it saves through and the company's providers and
// staff its sheets offer, as they are when a sheet opens.
struct StoreCardSources
{
    std::shared_ptr<StoreCubit> stores;
    std::function<std::vector<ProviderModel>()> allProviders;
    std::function<std::vector<StaffMemberModel>()> allStaff;
    // After the sheets stored the links: who else keeps the links in memory reloads them.
    std::function<void()> linksSaved;
};

// One store of the list: its state, name and place, an active switch that saves the flag, and two chips
// that open the providers and the staff sheets. A click elsewhere, or Enter while it has the focus, asks to
// edit the store.
//
// The card keeps the providers and staff ticked in its sheets for as long as it shows the same store,
// so a sheet closed without saving opens again with the same ticks.
class StoreCard final : public QFrame
{
    Q_OBJECT
public:
    StoreCard(StoreCardSources sources, QWidget *parent = nullptr);

    // A store with another id starts the ticks over from its links.
    void setStore(const StoreModel &store, int staffCount);

    void openProvidersSheet();
    void openStaffSheet();

    [[nodiscard]] const StoreModel &store() const { return m_store; }
    [[nodiscard]] const std::vector<ProviderModel> &tempAssociatedProviders() const { return m_tempProviders; }
    [[nodiscard]] const std::vector<StaffMemberModel> &tempAssociatedStaff() const { return m_tempStaff; }
    [[nodiscard]] QCheckBox *activeSwitch() const { return m_active; }
    [[nodiscard]] QPushButton *staffChip() const { return m_staffChip; }
    [[nodiscard]] QPushButton *providersChip() const { return m_providersChip; }
    [[nodiscard]] ElidedLabel *nameLabel() const { return m_name; }
    [[nodiscard]] QLabel *placeLabel() const { return m_place; }
    // The sheet open now, if any.
    [[nodiscard]] StoreLinksDialog *openSheet() const { return m_sheet; }

Q_SIGNALS:
    void editRequested(const korvan::StoreModel &store);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildLayout();
    void restyle();
    void openSheet(const QString &title, std::vector<StoreLinkChoice> choices, QSet<QString> ticked,
                   std::function<void(const QString &, bool)> tick);
    void saveLinks();
    void saveActive(bool active);

    StoreCardSources m_sources;
    StoreModel m_store;
    std::vector<ProviderModel> m_tempProviders;
    std::vector<StaffMemberModel> m_tempStaff;

    QLabel *m_icon = nullptr;
    ElidedLabel *m_name = nullptr;
    QLabel *m_place = nullptr;
    QCheckBox *m_active = nullptr;
    QPushButton *m_staffChip = nullptr;
    QPushButton *m_providersChip = nullptr;
    QPointer<StoreLinksDialog> m_sheet;
};

} // namespace korvan
