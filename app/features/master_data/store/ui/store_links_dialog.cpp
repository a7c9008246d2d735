#include "features/master_data/store/ui/store_links_dialog.h"

#include "core/widgets/busy_indicator.h"
#include "core/widgets/dialogs/dialog_frame.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kIdRole = Qt::UserRole;

} // namespace

StoreLinksDialog::StoreLinksDialog(const QString &title, const std::vector<StoreLinkChoice> &choices,
                                   const QSet<QString> &ticked, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"storeLinksDialog"_s);
    QVBoxLayout *column = buildDialogFrame(*this, title);
    m_list = new QListWidget(this);
    m_list->setObjectName(u"storeLinksList"_s);
    for (const StoreLinkChoice &choice : choices) {
        auto *line = new QListWidgetItem(choice.name, m_list);
        line->setData(kIdRole, choice.id);
        line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        line->setCheckState(ticked.contains(choice.id) ? Qt::Checked : Qt::Unchecked);
    }
    column->addWidget(m_list, 1);

    m_save = new QPushButton(kSaveLabel, this);
    m_save->setObjectName(u"storeLinksSave"_s);
    m_save->setAutoDefault(false);
    column->addWidget(m_save);

    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *line) {
        Q_EMIT tickChanged(line->data(kIdRole).toString(), line->checkState() == Qt::Checked);
    });
    connect(m_save, &QPushButton::clicked, this, &StoreLinksDialog::saveRequested);
    resize(420, 520);
}

void StoreLinksDialog::setSaving(bool saving)
{
    setButtonBusy(m_save, kSaveLabel, saving);
}

QSet<QString> StoreLinksDialog::tickedIds() const
{
    QSet<QString> ids;
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->checkState() == Qt::Checked)
            ids.insert(m_list->item(row)->data(kIdRole).toString());
    }
    return ids;
}

} // namespace korvan
