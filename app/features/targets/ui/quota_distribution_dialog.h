#pragma once

#include "features/targets/blocs/target_form_state.h"

#include <QDialog>
#include <QHash>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

namespace korvan {

// Who takes part in the split of the store's quotas and with which load (10 % to 100 %). Nothing leaves
// the dialog until "Applica Ripartizione": then weights() holds one entry per member, 0 for those left out.
class QuotaDistributionDialog final : public QDialog
{
    Q_OBJECT
public:
    QuotaDistributionDialog(const TargetFormState &state, QWidget *parent = nullptr);

    [[nodiscard]] QHash<QString, double> weights() const;
    [[nodiscard]] QPushButton *applyButton() const { return m_apply; }
    [[nodiscard]] QLabel *countBadge() const { return m_badge; }

    // A member's share of the selected load: 0 when not selected or when nobody carries any load.
    [[nodiscard]] double shareOf(const QString &staffId) const;

private:
    struct MemberRow
    {
        QString staffId;
        bool selected = false;
        double weight = 1.0;
        QWidget *box = nullptr;
        QCheckBox *check = nullptr;
        QLabel *tag = nullptr;
        QWidget *details = nullptr;
        QLabel *load = nullptr;
        std::vector<QPushButton *> presets;
        QSlider *slider = nullptr;
        QLabel *preview = nullptr;
    };

    void addMember(const IndividualTargetModel &share, QWidget *list);
    void selectAll(bool selected);
    void refresh();

    qint64 m_storeS1 = 0;
    qint64 m_storeS2 = 0;
    std::vector<MemberRow> m_rows;
    QLabel *m_badge = nullptr;
    QPushButton *m_apply = nullptr;
};

} // namespace korvan
