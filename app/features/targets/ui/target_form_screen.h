#pragma once

#include "features/targets/blocs/target_form_state.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QTabWidget;
class QVBoxLayout;

namespace korvan {

class PageAppBar;
class QuotaInput;
class StaffQuotaCard;
class StoreCubit;
class TargetFormCubit;

// The monthly target editor: period, store and description, the store's fourteen pairs of quotas on one
// tab and each member's on the other, with the automatic split. Every edit goes to the holder at once;
// the widgets are made once and follow its states, so focus and the chosen tab survive them.
class TargetFormScreen final : public QWidget
{
    Q_OBJECT
public:
    // close leaves the page (after a save, or by the back arrow).
    TargetFormScreen(std::shared_ptr<TargetFormCubit> cubit, std::shared_ptr<StoreCubit> stores,
                     std::function<void()> close, QWidget *parent = nullptr);

    // The month chosen: a picker in the program, replaceable by tests.
    using MonthPicker = std::function<std::optional<QDate>(QWidget *parent, QDate initial)>;
    void setMonthPicker(MonthPicker picker) { m_pickMonth = std::move(picker); }
    // The split's dialog: runs it and answers the weights, none when dismissed.
    using DistributionAsker =
        std::function<std::optional<QHash<QString, double>>(QWidget *parent, const TargetFormState &state)>;
    void setDistributionAsker(DistributionAsker asker) { m_askDistribution = std::move(asker); }

    [[nodiscard]] QTabWidget *tabs() const { return m_tabs; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QComboBox *storeSelector() const { return m_store; }
    [[nodiscard]] QuotaInput *storeInput(size_t row, int level) const
    {
        return m_storeInputs.at(row).at(size_t(level));
    }
    [[nodiscard]] const std::vector<StaffQuotaCard *> &staffCards() const { return m_staffCards; }

private:
    QWidget *buildStoreTab();
    QWidget *storeQuotaRow(size_t index, QWidget *parent);
    QWidget *buildStaffTab();
    void render();
    void renderStaff(const TargetFormState &state);
    void showMessages(const TargetFormState &previous, const TargetFormState &state);
    void pickMonth();
    void distribute();

    std::shared_ptr<TargetFormCubit> m_cubit;
    std::shared_ptr<StoreCubit> m_stores;
    std::function<void()> m_close;
    MonthPicker m_pickMonth;
    DistributionAsker m_askDistribution;
    TargetFormState m_shown;
    QStackedLayout *m_pages = nullptr;
    PageAppBar *m_bar = nullptr;
    QPushButton *m_save = nullptr;
    QWidget *m_saving = nullptr;
    QTabWidget *m_tabs = nullptr;
    QPushButton *m_month = nullptr;
    QLabel *m_monthLabel = nullptr;
    QComboBox *m_store = nullptr;
    QLineEdit *m_description = nullptr;
    QLabel *m_totalS1 = nullptr;
    QLabel *m_totalS2 = nullptr;
    std::array<std::array<QuotaInput *, 2>, 14> m_storeInputs{};
    QStackedLayout *m_staffPages = nullptr;
    QVBoxLayout *m_staffColumn = nullptr;
    std::vector<StaffQuotaCard *> m_staffCards;
    QStringList m_staffShown;
};

} // namespace korvan
