/*
 * Offers the stores of the session's staff member as a column of buttons. render() rebuilds that
 * column from the current states, once at construction and again whenever the staff holder reports
 * a change. It ends in one of three views: a spinner while the staff loads, a message when the
 * member is unknown or has no entry, or the list of stores. A click on a store updates the session
 * before the staff load starts, then closes the dialog.
 */
#include "features/home/ui/store_selector_dialog.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/master_data/staff/staff.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

StoreSelectorDialog::StoreSelectorDialog(std::shared_ptr<SessionCubit> session, std::shared_ptr<StaffCubit> staff,
                                         QWidget *parent)
    : QDialog(parent), m_session(std::move(session)), m_staff(std::move(staff))
{
    setObjectName(u"storeSelector"_s);
    QVBoxLayout *column = buildDialogFrame(*this, u"Seleziona Negozio"_s);
    m_rows = new QVBoxLayout;
    column->addLayout(m_rows);
    column->addStretch(1);
    setMinimumWidth(320);
    // Only the staff holder is followed; the session is read afresh at each render. The direct
    // call afterwards is needed because the signal reports later changes, not the state already
    // there.
    connect(m_staff.get(), &StateHolder::changed, this, [this] { render(); });
    render();
}

void StoreSelectorDialog::render()
{
    emptyLayoutLater(*m_rows);
    const StaffState &staff = m_staff->state();
    if (staff.status == StaffStatus::loading) {
        auto *busy = new ProgressSpinner(28, this);
        busy->setObjectName(u"storeSelectorBusy"_s);
        m_rows->addWidget(busy, 0, Qt::AlignCenter);
        return;
    }
    const SessionState &session = m_session->state();
    // No member and a member without an id both become an empty string, which the check below
    // treats as having no stores.
    const QString memberId =
        session.currentStaffMember ? session.currentStaffMember->id.value_or(QString()) : QString();
    const auto stores = staff.storesByStaff.find(memberId);
    if (memberId.isEmpty() || stores == staff.storesByStaff.end()) {
        auto *none = new PlainLabel(u"Nessun negozio disponibile."_s, this);
        none->setObjectName(u"storeSelectorEmpty"_s);
        m_rows->addWidget(none);
        return;
    }
    const std::optional<QString> currentId = session.currentStore ? session.currentStore->id : std::nullopt;
    for (const StoreModel &store : stores->second) {
        // The test on currentId matters: two absent ids compare equal, so without it a store
        // lacking an id would be marked current whenever the session has none.
        const bool current = currentId && store.id == currentId;
        const QColor colour = current ? palette().color(QPalette::Highlight) : palette().color(QPalette::WindowText);
        auto *row = new QPushButton(korvanIcon(KorvanIcon::store, colour), plainButtonText(store.name), this);
        row->setObjectName(u"storeSelectorRow"_s);
        row->setFlat(true);
        row->setProperty("current", current);
        row->setStyleSheet(u"text-align: left; padding: 8px; color: %1; %2"_s.arg(
            colour.name(), current ? u"font-weight: bold;"_s : QString()));
        if (current) {
            row->setLayoutDirection(Qt::LeftToRight);
            row->setText(plainButtonText(store.name) + u"  ✓"_s);
        }
        // The store is copied into the handler, since the list it comes from belongs to a state
        // that may change while the row exists. The result of changeStore() is held until after
        // accept(), so that the warning appears on the parent once the dialog has closed.
        connect(row, &QPushButton::clicked, this, [this, store] {
            const bool remembered = m_session->changeStore(store);
            launch(m_staff->loadStaffForStore(store.id.value_or(QString())));
            accept();
            if (!remembered)
                SnackBar::show(parentWidget() ? parentWidget() : this, kStoreNotRememberedText, kSnackRed);
        });
        m_rows->addWidget(row);
    }
}

} // namespace korvan
