#include "features/master_data/staff/ui/staff_picker.h"

#include "core/blocs/session/session_cubit.h"
#include "core/widgets/dialogs/picker_dialog.h"
#include "features/master_data/staff/blocs/staff_cubit.h"

#include <qcoro/qcorosignal.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

PickerOptions selectorOptions()
{
    PickerOptions options;
    options.title = u"Chi sei?"_s;
    options.searchPlaceholder = u"Cerca collaboratore..."_s;
    options.emptyText = u"Nessun collaboratore attivo trovato."_s;
    return options;
}

PickerItem itemOf(const StaffMemberModel &member)
{
    return PickerItem{
        .id = member.id.value_or(QString()), .text = member.name, .subtitle = member.jobTitle.value_or(QString())};
}

// Answers once the holder is not loading, so a list that finishes loading while the picker is open
// is the one shown.
PickerSearch searchOver(std::shared_ptr<StaffCubit> staff)
{
    return [staff](QString query) -> QCoro::Task<std::vector<PickerItem>> {
        while (staff->state().status == StaffStatus::loading)
            co_await qCoro(staff.get(), &StateHolder::changed);
        std::vector<PickerItem> items;
        for (const StaffMemberModel &member : staffSelectorMembers(staff->state())) {
            if (member.name.contains(query.trimmed(), Qt::CaseInsensitive))
                items.push_back(itemOf(member));
        }
        co_return items;
    };
}

} // namespace

std::vector<StaffMemberModel> staffSelectorMembers(const StaffState &state)
{
    const std::vector<StaffMemberModel> &source = state.storeStaff.empty() ? state.allStaff : state.storeStaff;
    std::vector<StaffMemberModel> active;
    std::copy_if(source.begin(), source.end(), std::back_inserter(active),
                 [](const StaffMemberModel &member) { return member.isActive; });
    return active;
}

std::optional<StaffMemberModel> showStaffSelectorModal(QWidget *context, const std::shared_ptr<StaffCubit> &staff)
{
    PickerDialog picker(selectorOptions(), searchOver(staff), context);
    picker.setObjectName(u"staffSelector"_s);
    if (auto *column = qobject_cast<QVBoxLayout *>(picker.layout())) {
        auto *line = new QLabel(u"Seleziona il tuo profilo per continuare"_s, &picker);
        line->setObjectName(u"staffSelectorSubtitle"_s);
        column->insertWidget(1, line);
        auto *cancel = new QPushButton(u"Annulla"_s, &picker);
        cancel->setObjectName(u"staffSelectorCancel"_s);
        cancel->setFlat(true);
        cancel->setAutoDefault(false);
        QObject::connect(cancel, &QPushButton::clicked, &picker, &QDialog::reject);
        column->addWidget(cancel, 0, Qt::AlignRight);
    }
    QObject::connect(staff.get(), &StateHolder::changed, &picker, [&picker] { picker.refresh(); });
    if (picker.exec() != QDialog::Accepted || !picker.chosenItem())
        return std::nullopt;
    // The member as the holder has it now, under the chosen id.
    const QString id = picker.chosenItem()->id;
    for (const StaffMemberModel &member : staffSelectorMembers(staff->state())) {
        if (member.id == id)
            return member;
    }
    return std::nullopt;
}

std::optional<StaffMemberModel> getStaffMember(QWidget *context, const SessionCubit &session,
                                               const std::shared_ptr<StaffCubit> &staff)
{
    if (session.state().isSingleUserMode)
        return session.state().currentStaffMember;
    return showStaffSelectorModal(context, staff);
}

} // namespace korvan
