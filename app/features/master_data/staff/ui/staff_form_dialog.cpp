/*
 * Runs the dialog that invites a new staff member or edits an existing one, as decided by whether
 * a member was passed in. Field, role and activation changes go into the form holder's value,
 * while the chosen stores live in the ticks of the chips and are gathered when saving. On submit
 * the dialog checks the address, puts a cleaned member back into the form and saves it. The form's
 * saver passes member and stores to the staff holder, and the dialog closes when the answer is
 * that they were stored. The chips follow the stores holder and are rebuilt on its changes.
 */
#include "features/master_data/staff/ui/staff_form_dialog.h"

#include "core/blocs/session/session_cubit.h"
#include "core/blocs/unit_of_work.h"
#include "core/widgets/chip_style.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/forms/record_form_builder.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/validators.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/store/blocs/store_cubit.h"

#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include <stdexcept>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kChipsPerRow = 3;

// The role box is filled in this order, and its index is used to look the role up here again.
const std::vector<SystemRole> kRoles{SystemRole::admin, SystemRole::manager, SystemRole::user};

// Turns blank input into no value: "  " becomes none and " 333 " becomes "333".
std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// Invites a new member or saves an edited one with their stores; a refusal fails with the staff holder's text.
QCoro::Task<StaffMemberModel> submitStaffMember(std::shared_ptr<StaffCubit> holder, StaffMemberModel submitted,
                                                QStringList storeIds, bool isNew)
{
    // Awaited on lines of their own: GCC 12 ends an awaited task too early inside a condition.
    bool stored = false;
    if (isNew)
        stored = co_await holder->inviteStaffMember(submitted, storeIds);
    else
        stored = co_await holder->saveStaffWithStores(submitted, storeIds);
    // The staff holder answers a refusal with false and leaves the reason in its state. Throwing
    // turns that into a failure, so a refused member is not returned as a stored one, and a
    // general text stands in when the state has no reason.
    if (!stored)
        throw std::runtime_error(holder->state().error.value_or(kUnknownErrorText).toStdString());
    co_return submitted;
}

} // namespace

StaffFormDialog::StaffFormDialog(std::shared_ptr<StaffCubit> staff, std::shared_ptr<StoreCubit> stores,
                                 std::shared_ptr<SessionCubit> session, std::optional<StaffMemberModel> member,
                                 QWidget *parent)
    : QDialog(parent),
      m_staff(std::move(staff)),
      m_stores(std::move(stores)),
      m_session(std::move(session)),
      m_edited(std::move(member))
{
    setObjectName(u"staffFormDialog"_s);
    const bool isNew = !m_edited;
    if (m_edited) {
        const auto &byStaff = m_staff->state().storesByStaff;
        // A member without an id is looked up under the empty string, and one with no entry starts
        // with no store ticked.
        const auto found = byStaff.find(m_edited->id.value_or(QString()));
        m_initialStoreIds = found == byStaff.end() ? QStringList() : storeIdsOf(found->second);
    }
    // The holder's saver hands the member to the staff holder, which reports a refusal in its own state. The
    // stores are read while the form is there; the rest runs on copies, as the form may go with its closure
    // before the answer comes.
    const std::shared_ptr<StaffCubit> holder = m_staff;
    // Becomes null when the dialog is destroyed, so the saver can tell whether there are still
    // chips to read.
    const QPointer<StaffFormDialog> self(this);
    m_form = std::make_unique<FormCubit<StaffMemberModel>>(
        [holder, self, isNew](StaffMemberModel submitted) {
            // submitStaffMember takes its arguments by value, so they live in the coroutine itself
            // and do not depend on this closure while the answer is awaited.
            return unitOfWork(submitStaffMember, holder, std::move(submitted),
                              self ? self->chosenStoreIds() : QStringList(), isNew);
        },
        m_edited.value_or(StaffMemberModel{}));

    QVBoxLayout *column = buildDialogFrame(*this, isNew ? u"Invita Collaboratore"_s : u"Modifica Collaboratore"_s);
    auto *fields = new QWidget(this);
    // The form holder has to exist by now, because the fields made below are bound to members of
    // its value.
    RecordFormBuilder<StaffMemberModel> builder(*m_form, *fields);
    builder.column()->setContentsMargins(0, 0, 0, 0);
    m_name = builder.text(
        &StaffMemberModel::name,
        {.label = u"Nome e Cognome"_s, .prefixIcon = KorvanIcon::person, .capitalization = TextCapitalization::words});
    m_name->setObjectName(u"staffFormNameField"_s);
    // Only the address of an invitation is checked: an edited member's is shown as stored and cannot be
    // changed here, so it must never stand in the way of saving what can.
    m_email =
        builder.text(&StaffMemberModel::email,
                     {.label = isNew ? u"Email (Obbligatoria per invito)*"_s : u"Email"_s,
                      .prefixIcon = KorvanIcon::email,
                      .keyboardType = KeyboardType::emailAddress,
                      .validator = isNew ? emailValidator(u"Inserisci un indirizzo email valido"_s) : FieldValidator(),
                      .enabled = isNew});
    m_email->setObjectName(u"staffFormEmailField"_s);
    m_phone =
        builder.text(&StaffMemberModel::phoneNumber,
                     {.label = u"Telefono"_s, .prefixIcon = KorvanIcon::phone, .keyboardType = KeyboardType::phone});
    m_phone->setObjectName(u"staffFormPhoneField"_s);

    auto *roleRow = new QHBoxLayout;
    auto *roleColumn = new QVBoxLayout;
    roleColumn->setAlignment(Qt::AlignTop);
    roleColumn->addWidget(new PlainLabel(u"Ruolo di Sistema"_s, this));
    m_role = new QComboBox(this);
    m_role->setObjectName(u"staffRoleBox"_s);
    m_role->setMinimumHeight(40);
    for (const SystemRole role : kRoles)
        m_role->addItem(systemRoleName(role).toUpper(), systemRoleName(role));
    // Selects the entry by its place in kRoles: manager is 1. The box is connected further down,
    // so neither filling it nor this call writes to the form; otherwise the first entry added,
    // which Qt selects by itself, would overwrite the member's role.
    m_role->setCurrentIndex(
        int(std::find(kRoles.begin(), kRoles.end(), m_form->state().value.systemRole) - kRoles.begin()));
    roleColumn->addWidget(m_role);
    roleRow->addLayout(roleColumn, 1);
    m_jobTitle = builder.text(&StaffMemberModel::jobTitle, {.label = u"Qualifica (Es. Addetto)"_s});
    m_jobTitle->setObjectName(u"staffFormJobTitleField"_s);
    roleRow->addWidget(m_jobTitle, 1);
    builder.column()->addLayout(roleRow);

    m_active = new QCheckBox(u"Collaboratore Attivo"_s, this);
    m_active->setObjectName(u"staffActiveSwitch"_s);
    // Set before the toggled connection is made, so showing the stored value does not count as an
    // edit.
    m_active->setChecked(m_form->state().value.isActive);
    builder.add(m_active);
    m_activeSubtitle = new PlainLabel(this);
    m_activeSubtitle->setObjectName(u"staffActiveSubtitle"_s);
    m_activeSubtitle->setWordWrap(true);
    builder.add(m_activeSubtitle);
    showActiveSubtitle();

    builder.section(u"Assegna ai Negozi"_s);
    m_storeArea = new QWidget(this);
    m_storeGrid = new QGridLayout(m_storeArea);
    m_storeGrid->setContentsMargins(0, 0, 0, 0);
    m_storeGrid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    builder.add(m_storeArea);
    // Needs the grid and the member's initial stores, both set above. Later calls come from the
    // stores holder.
    buildStoreChips();
    column->addWidget(fields);

    m_submit = new QPushButton(isNew ? u"INVIA INVITO"_s : u"SALVA MODIFICHE"_s, this);
    m_submit->setObjectName(u"staffFormSubmit"_s);
    m_submit->setMinimumHeight(44);
    m_submit->setDefault(true);
    column->addWidget(m_submit);

    connect(m_role, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A combo box reports -1 when nothing is selected, which must not be used as an index.
        if (index >= 0 && index < int(kRoles.size()))
            m_form->set(&StaffMemberModel::systemRole, kRoles[std::size_t(index)]);
    });
    connect(m_active, &QCheckBox::toggled, this, [this](bool on) {
        m_form->set(&StaffMemberModel::isActive, on);
        showActiveSubtitle();
    });
    connect(m_stores.get(), &StateHolder::changed, this, [this] { buildStoreChips(); });
    // The button is off while a save runs, so a second click cannot send the same invitation
    // twice.
    connect(m_form.get(), &StateHolder::changed, this, [this] { m_submit->setEnabled(!m_form->saving()); });
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    setMinimumWidth(420);
}

StaffFormDialog::~StaffFormDialog() = default;

void StaffFormDialog::showActiveSubtitle()
{
    m_activeSubtitle->setText(m_active->isChecked()
                                  ? u"Visibile per nuove operazioni, ticket e gare"_s
                                  : u"Disattivato (invisibile per nuove operazioni, ticket e gare)"_s);
}

// Rebuilt whenever the stores holder changes; the ticks survive the rebuild.
void StaffFormDialog::buildStoreChips()
{
    // With no chips to read, the member's initial stores are used. Otherwise the ticks are read
    // from the old chips, which must happen before the list is cleared below.
    const QStringList ticked = m_storeChips.empty() ? m_initialStoreIds : chosenStoreIds();
    for (QPushButton *chip : m_storeChips)
        chip->deleteLater();
    m_storeChips.clear();
    // Empties the grid, including the spinner, which is not in the chip list. takeAt hands over
    // the layout item but not its widget, so the item is deleted at once and the widget
    // separately, when control is back in the event loop.
    while (QLayoutItem *item = m_storeGrid->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide(); // gone from sight now, not only once deleted
            widget->deleteLater();
        }
        delete item;
    }
    const StoreState &state = m_stores->state();
    if (state.status == StoreStatus::loading) {
        auto *loading = new ProgressSpinner(24, m_storeArea);
        loading->setObjectName(u"staffFormStoresLoading"_s);
        m_storeGrid->addWidget(loading, 0, 0);
        // While the stores load there are no chips, so chosenStoreIds gives an empty list.
        return;
    }
    int index = 0;
    for (const StoreModel &store : state.stores) {
        auto *chip = new QPushButton(plainButtonText(store.name), m_storeArea);
        chip->setObjectName(u"staffStoreChip"_s);
        chip->setCheckable(true);
        // The chip carries its store's id, which chosenStoreIds reads back; the label alone would
        // not tell apart two stores of the same name.
        chip->setProperty("storeId", store.id.value_or(QString()));
        chip->setChecked(ticked.contains(store.id.value_or(QString())));
        styleAsChip(*chip);
        // Fills rows of three from the left: the fifth store has index 4 and goes to row 1, column
        // 1.
        m_storeGrid->addWidget(chip, index / kChipsPerRow, index % kChipsPerRow);
        m_storeChips.push_back(chip);
        ++index;
    }
}

// Gives the ids in the order the chips are shown.
QStringList StaffFormDialog::chosenStoreIds() const
{
    QStringList ids;
    for (const QPushButton *chip : m_storeChips) {
        if (chip->isChecked())
            ids.append(chip->property("storeId").toString());
    }
    return ids;
}

// The member as it is stored: the session's company; an edited member keeps its account and whether it
// joined; a new one has no account until the invitation gives it the invitee's own.
StaffMemberModel StaffFormDialog::memberToSave() const
{
    // Works on a copy, so the form's value does not change until submit writes the result back.
    StaffMemberModel member = m_form->state().value;
    const std::optional<CompanyModel> &company = m_session->state().company;
    // Without a company, or with one that has no id, the field is left empty.
    member.companyId = company && company->id ? *company->id : QString();
    member.userId = m_edited ? m_edited->userId : QString();
    member.hasJoined = m_edited ? m_edited->hasJoined : false;
    member.name = member.name.trimmed();
    member.email = trimmedOrNone(member.email);
    member.phoneNumber = trimmedOrNone(member.phoneNumber);
    member.jobTitle = trimmedOrNone(member.jobTitle);
    // The chosen stores travel as a separate list of ids, so the assignments that came with the
    // member are dropped rather than sent beside them.
    member.assignedStoreIds.clear();
    member.assignedStores.clear();
    return member;
}

void StaffFormDialog::submit()
{
    // A new member needs an address, and one of spaces counts as missing. This comes before the
    // field's own validation so that the user gets this message for an empty field.
    if (!m_edited && m_email->text().trimmed().isEmpty()) {
        SnackBar::show(this, u"L'email è obbligatoria per invitare!"_s, kSnackRed);
        return;
    }
    if (!m_email->validate())
        return;
    const StaffMemberModel member = memberToSave();
    // Puts the trimmed member into the form before saving, so that it is what the saver submits
    // rather than the text as typed.
    m_form->edit([&](StaffMemberModel &value) { value = member; });
    // The save goes on after this method has returned. A false answer leaves the dialog open with
    // its entries, so the user can correct them and try again.
    QCoro::connect(m_form->save(), this, [this](bool stored) {
        if (stored)
            accept();
    });
}

} // namespace korvan
