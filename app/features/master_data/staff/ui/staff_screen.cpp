/*
 * Shows staff as drawn cards, for the whole company or one chosen store, and starts the actions on
 * them. The staff holder, the session and the chip feed one `render()`, which picks the member
 * list, fills the row model and sets the spinner, the empty label and the add button; the store
 * holder only refills the drop-down. Clicks on a card come back as signals of the delegate and
 * lead to the form or the card menu. Actions go to the staff holder, and the cards change only
 * when that holder reports a new state.
 */
#include "features/master_data/staff/ui/staff_screen.h"

#include "core/blocs/launch.h"
#include "core/blocs/session/session_cubit.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/chip_style.h"
#include "core/widgets/dialogs/confirm_dialog.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/floating_button.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/ui/staff_card_delegate.h"
#include "features/master_data/staff/ui/staff_card_menu.h"
#include "features/master_data/staff/ui/staff_form_dialog.h"
#include "features/master_data/store/blocs/store_cubit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kDarkOrange(0xFFE65100);
constexpr int kFilterSlide = 300; // ms

} // namespace

StaffScreen::StaffScreen(std::shared_ptr<StaffCubit> staff, std::shared_ptr<StoreCubit> stores,
                         std::shared_ptr<SessionCubit> session, GoBack goBack, QWidget *parent)
    : QWidget(parent),
      m_staff(std::move(staff)),
      m_stores(std::move(stores)),
      m_session(std::move(session)),
      m_goBack(std::move(goBack))
{
    setObjectName(u"staffScreen"_s);
    setProperty(kKorvanRoleProperty, kRolePage);
    setAttribute(Qt::WA_StyledBackground);
    // The widgets must exist before the first `render()` and `renderStoreFilter()`, which use them
    // unchecked. The holders are connected before the load starts, so its state changes reach the
    // screen.
    buildLayout();
    connect(m_staff.get(), &StateHolder::changed, this, [this] { render(); });
    connect(m_stores.get(), &StateHolder::changed, this, [this] { renderStoreFilter(); });
    connect(m_session.get(), &StateHolder::changed, this, [this] { render(); });
    renderStoreFilter();
    render();
    launch(m_staff->loadAllStaff());
}

StaffScreen::~StaffScreen() = default;

void StaffScreen::buildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new PageAppBar(
        u"Anagrafica Personale"_s,
        [this] {
            if (m_goBack)
                m_goBack();
        },
        this));
    auto *page = new QVBoxLayout;
    page->setContentsMargins(12, 12, 12, 12);
    page->setSpacing(10);
    outer->addLayout(page, 1);

    m_wholeCompany = new QPushButton(u"Tutta l'Azienda"_s, this);
    m_wholeCompany->setObjectName(u"staffWholeCompanyChip"_s);
    m_wholeCompany->setCheckable(true);
    // Checked before `toggled` is connected: the handler slides the filter row and renders, and
    // neither the row nor the other widgets exist yet.
    m_wholeCompany->setChecked(true);
    styleAsChip(*m_wholeCompany);
    connect(m_wholeCompany, &QPushButton::toggled, this, [this](bool whole) {
        slideStoreFilter(!whole);
        render();
    });

    // The chip has a row below the title of its own, so a narrow window keeps the title whole; the store
    // filter slides in under it.
    auto *filters = new QHBoxLayout;
    filters->addWidget(m_wholeCompany);
    filters->addStretch();
    page->addLayout(filters);
    m_filterRow = new QWidget(this);
    auto *filter = new QHBoxLayout(m_filterRow);
    filter->setContentsMargins(0, 0, 0, 0);
    m_storeFilter = new QComboBox(m_filterRow);
    m_storeFilter->setObjectName(u"staffStoreFilter"_s);
    m_storeFilter->setPlaceholderText(u"Filtra per Negozio"_s);
    m_storeFilter->setToolTip(u"Filtra per Negozio"_s);
    // `activated` fires only for a choice made by the user, so refilling the box and setting its
    // index in `renderStoreFilter()` starts no load.
    connect(m_storeFilter, &QComboBox::activated, this, [this](int index) { storeChosen(index); });
    filter->addWidget(m_storeFilter, 1);
    m_filterRow->setVisible(false);
    page->addWidget(m_filterRow);

    m_busy = new ProgressSpinner(32, KorvanThemeContext::of(this).primary(), this);
    page->addWidget(m_busy, 0, Qt::AlignHCenter);
    m_empty = new PlainLabel(u"Nessun membro trovato"_s, this);
    m_empty->setObjectName(u"staffEmptyLabel"_s);
    m_empty->setAlignment(Qt::AlignCenter);
    page->addWidget(m_empty);

    // Cards are drawn, not built: a register of hundreds of members costs no widget per member, and a
    // member changed by a reload redraws alone, the list keeping its place.
    m_list = new QListView(this);
    m_list->setObjectName(u"staffCards"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // No editor ever opens over a card; clicks are reported through the delegate's signals
    // connected below.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_rows = new RecordTableModel<StaffMemberModel>(
        {{u"Nome"_s, [](const StaffMemberModel &member) { return QVariant(member.name); }}}, m_list);
    m_list->setModel(m_rows);
    m_cards = new StaffCardDelegate(m_rows, m_list);
    m_list->setItemDelegate(m_cards);
    // `openForm` takes its member by value, so the form works on a copy while reloads replace the
    // rows behind the open dialog.
    connect(m_cards, &StaffCardDelegate::openRequested, this,
            [this](const QModelIndex &index) { openForm(m_rows->record(index.row())); });
    connect(m_cards, &StaffCardDelegate::menuRequested, this, [this](const QModelIndex &index, const QRect &button) {
        // The delegate gives the button's rectangle in viewport coordinates, while the menu needs
        // a point on the screen; the bottom left corner puts it right under the button.
        openCardMenu(m_rows->record(index.row()), m_list->viewport()->mapToGlobal(button.bottomLeft()));
    });
    page->addWidget(m_list, 1);

    m_add = new QPushButton(u"Aggiungi"_s, this);
    m_add->setObjectName(u"staffAddButton"_s);
    m_add->setCursor(Qt::PointingHandCursor);
    // Icon and style sheet hold the theme's colours as fixed values, so both are made again
    // whenever the theme changes. The button is in no layout, hence it has to take its new size
    // itself.
    const auto styleAdd = [this] {
        const KorvanTheme &theme = KorvanThemeContext::of(this).theme();
        m_add->setIcon(korvanIcon(KorvanIcon::personAdd, theme.scheme.onPrimary));
        m_add->setStyleSheet(u"QPushButton { background: %1; color: %2; font-weight: bold; border: none;"
                             " border-radius: 16px; padding: 12px 20px; }"_s.arg(theme.scheme.primary.name(),
                                                                                 theme.scheme.onPrimary.name()));
        m_add->adjustSize();
    };
    styleAdd();
    followKorvanTheme(*m_add, styleAdd);
    connect(m_add, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
    FloatingButtonPlacement::keepOnTop(m_add, this);
}

void StaffScreen::slideStoreFilter(bool shown)
{
    // The drop-down slides in below the chip by growing from nothing to its own height, and out again; a
    // change of mind halfway turns the slide around from where it is.
    if (!m_filterSlide) {
        m_filterSlide = new QPropertyAnimation(m_filterRow, "maximumHeight", this);
        m_filterSlide->setDuration(kFilterSlide);
        m_filterSlide->setEasingCurve(QEasingCurve::OutCubic);
        // `finished` comes only when a slide runs to its end, not from `stop()`. A maximum height
        // of 0 then tells a slide out from a slide in, and only the former hides the row.
        connect(m_filterSlide, &QPropertyAnimation::finished, this, [this] {
            if (m_filterRow->maximumHeight() == 0)
                m_filterRow->setVisible(false);
        });
    }
    m_filterSlide->stop();
    // The start is read before the row is made visible below, since a hidden row must count as 0.
    // With a row 30 high, a slide in stopped at 12 turns back from 12 to 0, without a jump to 30
    // first.
    m_filterSlide->setStartValue(m_filterRow->isVisible() ? m_filterRow->height() : 0);
    m_filterSlide->setEndValue(shown ? m_filterRow->sizeHint().height() : 0);
    // The row is visible during both directions; when sliding out it is hidden only by the
    // `finished` handler.
    m_filterRow->setVisible(true);
    m_filterSlide->start();
}

bool StaffScreen::canManageStaff() const
{
    // Without a current member in the session nobody manages, so the add button stays hidden and
    // the form and card menu do not open.
    const std::optional<StaffMemberModel> &me = m_session->state().currentStaffMember;
    return me && (me->systemRole == SystemRole::admin || me->systemRole == SystemRole::manager);
}

const std::vector<StaffMemberModel> &StaffScreen::shownMembers() const
{
    // The result is a reference, so the empty case needs a vector that outlives the call. The
    // other results point into the holder's state and are to be used before that state can change.
    static const std::vector<StaffMemberModel> nobody;
    const StaffState &state = m_staff->state();
    // The chip wins over a store chosen earlier, which is remembered and shown again once the chip
    // is switched off.
    if (m_wholeCompany->isChecked())
        return state.allStaff;
    if (!m_chosenStoreId)
        return nobody;
    // Looked up by the chosen id, so a load for another store does not change the cards. A store
    // not loaded yet counts as having nobody.
    const auto found = state.staffByStore.find(*m_chosenStoreId);
    return found == state.staffByStore.end() ? nobody : found->second;
}

void StaffScreen::render()
{
    const StaffState &state = m_staff->state();
    const bool manage = canManageStaff();
    m_add->setVisible(manage);
    const std::vector<StaffMemberModel> &members = shownMembers();
    const bool loading = state.status == StaffStatus::loading;
    // Spinner and empty label exclude each other and both need an empty list: a reload with 12
    // cards on show keeps the cards and displays neither.
    m_busy->setVisible(loading && members.empty());
    m_empty->setVisible(!loading && members.empty());

    // The model follows its rows by id, so a state that changes nothing here (an error text, another store
    // loaded meanwhile) keeps the list and its scroll position, and a changed member redraws alone.
    if (manage != m_shownManaged) {
        m_shownManaged = manage;
        m_cards->setManaged(manage);
        m_list->viewport()->setCursor(manage ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The menu button takes room from the text: every card is measured again.
        m_list->doItemsLayout();
    }
    m_rows->setRows(members);

    const bool isError = state.status == StaffStatus::error;
    // Only the step into the error state shows a message. Later renders within the same error,
    // such as one caused by a session change, stay quiet, and leaving the state arms it again.
    if (isError && !m_wasError)
        SnackBar::show(this, state.error.value_or(QString()).isEmpty() ? u"Errore sconosciuto"_s : *state.error,
                       kSnackRed);
    m_wasError = isError;
}

void StaffScreen::renderStoreFilter()
{
    const std::vector<StoreModel> &stores = m_stores->state().stores;
    // The box is rebuilt from scratch, which loses its index, so the choice is restored by id from
    // `m_chosenStoreId`: if B is chosen among A and B, its index is 1 again, and 2 if a store is
    // added before them.
    m_storeFilter->clear();
    for (const StoreModel &store : stores)
        m_storeFilter->addItem(store.name, store.id.value_or(QString()));
    // -1 means no choice, or a chosen store that is no longer listed; the box then shows its
    // placeholder.
    const int chosen = m_chosenStoreId ? m_storeFilter->findData(*m_chosenStoreId) : -1;
    m_storeFilter->setCurrentIndex(chosen);
}

void StaffScreen::storeChosen(int index)
{
    if (index < 0)
        return;
    // The id is stored before the load starts, so every render the load causes already looks up
    // the new store.
    m_chosenStoreId = m_storeFilter->itemData(index).toString();
    launch(m_staff->loadStaffForStore(*m_chosenStoreId));
    // Rendered at once and not only after the load: a store loaded earlier shows its known cards
    // immediately, and one not loaded yet clears the cards of the store before.
    render();
}

void StaffScreen::openForm(std::optional<StaffMemberModel> member)
{
    // Checked here as well as in the controls, because this method is public and the cards'
    // signals reach it directly.
    if (!canManageStaff())
        return;
    OwnedDialog<StaffFormDialog> form(m_staff, m_stores, m_session, std::move(member), this);
    form.run();
}

void StaffScreen::openCardMenu(const StaffMemberModel &member, QPoint at)
{
    if (!canManageStaff())
        return;
    QMenu *menu = staffCardMenu(member, this);
    deleteOnClose(menu);
    // The actions are found by object name, so these names must match those given in
    // `staffCardMenu`. The invite action may be absent; the toggle action is expected in every
    // menu.
    if (QAction *invite = menu->findChild<QAction *>(u"invite_reset"_s))
        connect(invite, &QAction::triggered, this, [this, member] { inviteOrReset(member); });
    // `popup()` returns while the menu is still open, so the handlers keep their own copy of the
    // member; the row it came from may be replaced before a click.
    connect(menu->findChild<QAction *>(u"toggle_active"_s), &QAction::triggered, this,
            [this, member] { toggleActive(member); });
    menu->popup(at);
}

void StaffScreen::inviteOrReset(const StaffMemberModel &member)
{
    // A missing address and one made only of spaces are treated alike: nothing is sent.
    const QString email = member.email.value_or(QString()).trimmed();
    if (email.isEmpty())
        return;
    // Someone who has joined already has an account and gets a password reset; anybody else is
    // invited again, with the ids of the stores already assigned.
    if (member.hasJoined) {
        launch(m_staff->resetPassword(email));
        return;
    }
    launch(m_staff->inviteStaffMember(member, storeIdsOf(member.assignedStores)));
    SnackBar::show(this, u"Invito reinviato, controlla l'email!"_s, kSnackBlue);
}

void StaffScreen::toggleActive(const StaffMemberModel &member)
{
    const bool activate = !member.isActive;
    // The question runs its own event loop, in which this screen can be deleted. The guard is
    // tested after `run()` and before any member of the screen is used.
    const QPointer<StaffScreen> alive(this);
    OwnedDialog<ConfirmDialog> question(
        activate ? ConfirmOptions{.title = u"Riattivare %1?"_s.arg(member.name),
                                  .text = u"L'addetto tornerà attivo e selezionabile per nuove "
                                          u"operazioni, ticket e gare."_s,
                                  .confirmLabel = u"Riattiva"_s}
                 : ConfirmOptions{.title = u"Disattivare %1?"_s.arg(member.name),
                                  .text = u"L'addetto non comparirà più nella selezione per nuove "
                                          u"operazioni o ticket e non comparirà nelle gare e nelle "
                                          u"loro ripartizioni. I dati storici rimarranno intatti."_s,
                                  .confirmLabel = u"Disattiva"_s,
                                  .destructive = true},
        this);
    // Deactivating wears the destructive red; bringing someone back, green.
    if (activate)
        question->confirmButton()->setStyleSheet(
            u"QPushButton { background: %1; color: white; }"_s.arg(kReactivateGreen.name()));
    const bool confirmed = question.run();
    if (!confirmed || !alive)
        return;
    // The save takes a whole record, so a copy is sent that differs from the member only in its
    // active flag.
    StaffMemberModel changed = member;
    changed.isActive = activate;
    launch(m_staff->saveStaffMember(changed));
    if (activate)
        SnackBar::show(this, u"%1 riattivato con successo!"_s.arg(member.name), kSnackGreen);
    else
        SnackBar::show(this, u"%1 disattivato con successo."_s.arg(member.name), kDarkOrange);
}

} // namespace korvan
