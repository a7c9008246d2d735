/*
 * Exercises the staff widgets (list screen, form, picker and section) against a running stack,
 * using cubits over real repositories. The fixture signs in, builds the session, store and staff
 * cubits on one client, and gives them to whichever widget a test opens. Tests seed members
 * through the admin side, act on the widget, then wait on cubit state, because a save reaches the
 * list after the click has returned. Dialogs opened by exec() block, so their handling has to be
 * queued with onNextModal before the call that opens them.
 */
#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/confirm_dialog.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/staff/ui/staff_card_delegate.h"
#include "features/master_data/staff/ui/staff_form_dialog.h"
#include "features/master_data/staff/ui/staff_picker.h"
#include "features/master_data/staff/ui/staff_screen.h"
#include "features/master_data/staff/ui/staff_section.h"
#include "features/master_data/staff/ui/staff_selector_card.h"
#include "features/master_data/staff/ui/staff_selector_modal.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/master_data/store/data/store_repository.h"
#include "features/onboarding/data/session_repositories.h"

#include "shown_icons.h"
#include "stack_testing.h"
#include "staff_on_stack.h"

#include <supabase/client.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Shared by createUser and signIn, so that an account made in a test can sign in later in the same
// test.
const QString kPassword = u"korvan-test-1"_s;

// Runs the step on the next modal dialog once it is open; a dialog opened by exec() blocks the test
// until the step closes it.
void onNextModal(std::function<void(QDialog &)> step)
{
    // The timer has no parent and removes itself after its one run. Queue it only when a dialog
    // will follow, since it goes on polling until it finds one.
    auto *poll = new QTimer;
    poll->setInterval(10);
    // The step is copied into the connection. Steps may capture a test's locals by reference,
    // because the blocking exec() keeps those locals alive while the step runs.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A modal widget of another type, or a dialog not yet on screen, is left for the next tick
        // 10 ms later.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopping comes before the step: a step may process events itself, as the picker's grid
        // check does, and a live timer would then run it twice. deleteLater() is needed because
        // this code runs inside the timer's own signal.
        poll->stop();
        poll->deleteLater();
        step(*dialog);
    });
    poll->start();
}

template<typename T = QWidget>
T *named(QWidget &root, const QString &name)
{
    // The search goes through nested children too and gives null when no child has both this type
    // and this name.
    return root.findChild<T *>(name);
}

QString snackText(QWidget *context)
{
    const SnackBar *bar = SnackBar::current(context);
    // With no bar showing, the result is an empty string, so a comparison with the expected text
    // fails instead of dereferencing null.
    return bar ? bar->text() : QString();
}

// Names come in row order, duplicates included, so the index of a name in this list is also its
// row in the model. Tests use indexOf() on it to reach a card.
QStringList cardNames(const StaffScreen &screen)
{
    QStringList names;
    for (const StaffMemberModel &member : screen.cards().rows())
        names.append(member.name);
    return names;
}

// Where the list draws the menu button of the card at `row`; empty when the card has none.
QRect menuButtonOf(const StaffScreen &screen, int row)
{
    // The button is drawn by the delegate and is not a widget that could be looked up by name, so
    // its rectangle is asked for. Tests click its centre on the list's viewport.
    return screen.cardDelegate()->paintedButton(screen.cards().index(row, 0), u"staffMenuButton"_s);
}

// Asks for the layout at the viewport's present width, which lets a test check the badge and phone
// text without reading pixels.
StaffCardLayout cardOf(const StaffScreen &screen, int row)
{
    return screen.cardDelegate()->layoutOf(screen.cards().index(row, 0), screen.cardList()->viewport()->width(),
                                           screen.cardList());
}

// The register's pages over the holders they read, as the company's admin unless another user signs in.
class StaffScreensOnStack : public testing::StaffOnStack
{
protected:
    // The base goes first because it supplies the tenant used here. Without a stack this returns
    // before signing in, and the cubits stay null.
    void SetUp() override
    {
        StaffOnStack::SetUp();
        if (noStack())
            return;
        signIn(m_tenant.user.email, m_tenant.user.password);
    }

    // Releases the users before what they use: the screen holds the cubits, and the staff cubit
    // was built on the session.
    void TearDown() override
    {
        m_screen.reset();
        m_staff.reset();
        m_stores.reset();
        m_session.reset();
    }

    // Can be called again to change user, as the read-only test does. It replaces the client and
    // the three cubits, so call it before openScreen(): an open screen would keep the cubits it
    // was given.
    void signIn(const QString &email, const QString &password)
    {
        m_client = testing::signedInClient(m_stack, email, password);
        m_session = sessionOver(m_client);
        // The lambda below captures this copy, not the fixture, so a store repository stays tied
        // to its own session after a second sign-in replaces m_session.
        const std::shared_ptr<SessionCubit> session = m_session;
        m_stores = std::make_shared<StoreCubit>(std::make_shared<StoreRepository>(
            m_client, [session] { return session->state().company ? session->state().company->id : std::nullopt; }));
        testing::runTask(m_stores->loadStores());
        m_staff = std::make_shared<StaffCubit>(std::make_shared<StaffRepository>(m_client), m_session);
        // An ASSERT leaves just this function. A test that calls signIn() itself goes on to its
        // next line after a failure here.
        ASSERT_TRUE(testing::waitUntil([&] { return m_staff->state().status == StaffStatus::success; }));
    }

    StaffScreen &openScreen()
    {
        m_screen = std::make_unique<StaffScreen>(m_staff, m_stores, m_session, [this] { ++m_wentBack; });
        // A fixed size keeps card positions and the mouse clicks aimed at them independent of the
        // platform's default window size.
        m_screen->resize(900, 700);
        m_screen->show();
        // EXPECT is used because ASSERT needs a function returning void, and this one returns the
        // screen.
        EXPECT_TRUE(testing::waitUntil([&] { return m_staff->state().status == StaffStatus::success; }));
        return *m_screen;
    }

    // Gives a pointer into the cubit's own list, or null when nobody has the name. A reload may
    // replace that list, so copy the member or look it up again after waiting.
    [[nodiscard]] const StaffMemberModel *memberNamed(const QString &name) const
    {
        for (const StaffMemberModel &member : m_staff->state().allStaff) {
            if (member.name == name)
                return &member;
        }
        return nullptr;
    }

    std::shared_ptr<SessionCubit> m_session;
    std::shared_ptr<StoreCubit> m_stores;
    std::shared_ptr<StaffCubit> m_staff;
    std::unique_ptr<StaffScreen> m_screen;
    // Counts calls of the back callback that openScreen() hands to the screen.
    int m_wentBack = 0;
};

TEST_F(StaffScreensOnStack, AnAdminSeesEveryMemberWithTheMenuAndTheAddButton)
{
    addMember(m_tenant, u"Anna"_s, {m_secondStore});
    // No stores and not active: the whole-company list has to include a member whom a store's list
    // or the picker would leave out.
    addMember(m_tenant, u"Bruno Spento"_s, {}, false);
    StaffScreen &screen = openScreen();
    ASSERT_TRUE(testing::waitUntil([&] { return cardNames(screen).contains(u"Bruno Spento"_s); }));
    EXPECT_TRUE(screen.addButton()->isVisible());
    // An empty rectangle means no button was drawn, so this covers the inactive member's card as
    // well.
    for (int row = 0; row < screen.cards().rowCount(); ++row)
        EXPECT_FALSE(menuButtonOf(screen, row).isEmpty());
    // The row comes from the position of the name. This member was added without a phone number,
    // so the card shows the placeholder text.
    const StaffCardLayout inactive = cardOf(screen, int(cardNames(screen).indexOf(u"Bruno Spento"_s)));
    EXPECT_FALSE(inactive.badge.isEmpty());
    EXPECT_EQ(inactive.phoneText, u"Nessun telefono"_s);

    // The way back.
    named<QToolButton>(screen, u"pageBackButton"_s)->click();
    EXPECT_EQ(m_wentBack, 1);
}

TEST_F(StaffScreensOnStack, TheFormShowsASpinnerWhileTheStoresLoadAndTheirChipsAfter)
{
    StaffScreen &screen = openScreen();
    EXPECT_EQ(screen.addButton()->text(), u"Aggiungi"_s);
    EXPECT_FALSE(screen.addButton()->icon().isNull());

    (void)m_stores->loadStores();
    // loadStores() runs up to its first wait before returning, and no events are processed in
    // between, so the form below is sure to be built while the stores are loading.
    ASSERT_EQ(m_stores->state().status, StoreStatus::loading);
    StaffFormDialog form(m_staff, m_stores, m_session, std::nullopt, &screen);
    // show() rather than exec(), so the test keeps control and can look at the form before and
    // after the load.
    form.show();
    const struct
    {
        KorvanTextField *field;
        KorvanIcon icon;
    } fieldIcons[] = {{form.nameField(), KorvanIcon::person},
                      {form.emailField(), KorvanIcon::email},
                      {form.phoneField(), KorvanIcon::phone}};
    for (const auto &[field, icon] : fieldIcons)
        EXPECT_EQ(testing::iconOf(field->findChild<QLabel *>(u"korvanFieldIcon"_s)), icon);
    // Looked up afresh on each call, since the form is free to delete the spinner once the stores
    // arrive. The wait below accepts either a missing or a hidden one.
    const auto spinner = [&] { return form.findChild<ProgressSpinner *>(u"staffFormStoresLoading"_s); };
    ASSERT_NE(spinner(), nullptr);
    EXPECT_TRUE(spinner()->isVisible());
    EXPECT_TRUE(form.storeChips().empty());

    ASSERT_TRUE(testing::waitUntil([&] { return m_stores->state().status == StoreStatus::success; }));
    ASSERT_TRUE(testing::waitUntil([&] { return spinner() == nullptr || spinner()->isHidden(); }));
    // One chip per store; the next check rules out a match of zero with zero.
    EXPECT_EQ(form.storeChips().size(), m_stores->state().stores.size());
    EXPECT_FALSE(form.storeChips().empty());
}

TEST_F(StaffScreensOnStack, AUserOnlyReadsTheList)
{
    const QString email = testing::uniqueEmail(u"plainuser"_s);
    const QString userId = m_admin->createUser(email, kPassword);
    // The member is tied to the account before the sign-in, because signIn() reads the session and
    // staff anew for that user.
    addMember(m_tenant, u"Utente Semplice"_s, {m_tenant.storeId}, true, userId);
    signIn(email, kPassword);
    StaffScreen &screen = openScreen();
    ASSERT_TRUE(testing::waitUntil([&] { return cardNames(screen).contains(u"Utente Semplice"_s); }));
    EXPECT_FALSE(screen.canManageStaff());
    EXPECT_FALSE(screen.addButton()->isVisible());
    for (int row = 0; row < screen.cards().rowCount(); ++row)
        EXPECT_TRUE(menuButtonOf(screen, row).isEmpty());
    // A click on a card opens nothing.
    screen.openForm(*memberNamed(u"Utente Semplice"_s));
    // No step is queued here, so a form opened by exec() would block on the line above and this
    // check would not be reached.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(StaffScreensOnStack, InvitingWithoutAnEmailKeepsTheFormAndWhatWasTyped)
{
    StaffScreen &screen = openScreen();
    QString shown;
    QString keptName;
    QString emailError;
    const QString email = testing::uniqueEmail(u"invitedui"_s);
    // One dialog takes three submits: a blank address, a malformed one and a valid one. The later
    // steps work only if the first two left the form open. Results go into locals and are checked
    // once the dialog has closed.
    onNextModal([&](QDialog &dialog) {
        auto &form = static_cast<StaffFormDialog &>(dialog);
        form.nameField()->setText(u"Carla Nuova"_s);
        // Three spaces must count as no address: this gives the "required" message, while
        // malformed text gives the field's own error.
        form.emailField()->setText(u"   "_s);
        form.submitButton()->click();
        shown = snackText(&form);
        keptName = form.nameField()->text();
        form.emailField()->setText(u"non-una-email"_s);
        form.submitButton()->click();
        emailError = form.emailField()->errorText().value_or(QString());
        form.emailField()->setText(email);
        for (QPushButton *chip : form.storeChips())
            chip->setChecked(chip->property("storeId").toString() == m_secondStore);
        // This submit is accepted and closes the form, which lets the click on the add button
        // below return.
        form.submitButton()->click();
    });
    screen.addButton()->click();
    EXPECT_EQ(shown, u"L'email è obbligatoria per invitare!"_s);
    EXPECT_EQ(keptName, u"Carla Nuova"_s);
    EXPECT_EQ(emailError, u"Inserisci un indirizzo email valido"_s);
    // Closing the form does not mean the invitation is stored. The new name in the cubit's list
    // does.
    ASSERT_TRUE(testing::waitUntil([&] { return memberNamed(u"Carla Nuova"_s) != nullptr; }));
    const StaffMemberModel &carla = *memberNamed(u"Carla Nuova"_s);
    EXPECT_EQ(carla.email, email);
    EXPECT_NE(carla.userId, m_tenant.user.id);
    EXPECT_EQ(carla.assignedStoreIds, QStringList{m_secondStore});
    EXPECT_TRUE(cardNames(screen).contains(u"Carla Nuova"_s));
}

TEST_F(StaffScreensOnStack, EditingKeepsTheAddressAndAccountAndReplacesTheStores)
{
    const QString email = testing::uniqueEmail(u"joined"_s);
    const QString userId = m_admin->createUser(email, kPassword);
    addMember(m_tenant, u"Dario"_s, {m_tenant.storeId, m_secondStore}, true, userId);
    StaffScreen &screen = openScreen();
    testing::runTask(m_staff->loadAllStaff());
    // A copy, because saving reloads the list that memberNamed() points into.
    const StaffMemberModel dario = *memberNamed(u"Dario"_s);
    bool emailEnabled = true;
    int ticked = 0;
    onNextModal([&](QDialog &dialog) {
        auto &form = static_cast<StaffFormDialog &>(dialog);
        // The text field wraps a line edit, and the enabled state is read from that inner widget.
        emailEnabled = form.emailField()->findChild<QLineEdit *>()->isEnabled();
        ticked = int(form.chosenStoreIds().size());
        // The outer spaces should go and the inner one stay: " 333 000111 " is expected back as
        // "333 000111", which is also what the wait below looks for.
        form.phoneField()->setText(u" 333 000111 "_s);
        form.roleBox()->setCurrentIndex(1);
        // Unticking both stores must save an empty list. It must not be taken as "stores
        // unchanged", which would bring the two back.
        for (QPushButton *chip : form.storeChips())
            chip->setChecked(false);
        form.submitButton()->click();
    });
    screen.openForm(dario);
    EXPECT_FALSE(emailEnabled);
    EXPECT_EQ(ticked, 2);
    ASSERT_TRUE(testing::waitUntil([&] {
        const StaffMemberModel *now = memberNamed(u"Dario"_s);
        return now && now->phoneNumber == u"333 000111"_s;
    }));
    const StaffMemberModel &now = *memberNamed(u"Dario"_s);
    EXPECT_EQ(now.systemRole, SystemRole::manager);
    EXPECT_EQ(now.userId, userId);
    EXPECT_TRUE(now.hasJoined);
    EXPECT_TRUE(now.assignedStoreIds.isEmpty());
}

TEST_F(StaffScreensOnStack, AMemberWithAnOddStoredAddressCanStillBeSaved)
{
    const QString id = addMember(m_tenant, u"Fabio"_s);
    const QString odd = u"fabio@negozio"_s;
    // Written straight to the row, past the form's own check of the address.
    m_admin->update(u"staff_members"_s, id, {{"email", odd}});
    StaffScreen &screen = openScreen();
    testing::runTask(m_staff->loadAllStaff());
    // A starting value that differs from "no error", so the check fails if the step did not run.
    QString emailError = u"not checked"_s;
    onNextModal([&](QDialog &dialog) {
        auto &form = static_cast<StaffFormDialog &>(dialog);
        form.jobTitleField()->setText(u"Commesso"_s);
        form.submitButton()->click();
        // The form object is still alive after an accepted submit, because this step runs inside
        // its exec() call.
        emailError = form.emailField()->errorText().value_or(QString());
        // A form that refused to save would stay open and hold the test.
        if (!emailError.isEmpty())
            form.reject();
    });
    screen.openForm(*memberNamed(u"Fabio"_s));
    EXPECT_EQ(emailError, QString());
    ASSERT_TRUE(testing::waitUntil([&] {
        const StaffMemberModel *now = memberNamed(u"Fabio"_s);
        return now && now->jobTitle == u"Commesso"_s;
    }));
    EXPECT_EQ(memberNamed(u"Fabio"_s)->email, odd);
}

TEST_F(StaffScreensOnStack, DeactivationAsksFirstAndCancelChangesNothing)
{
    addMember(m_tenant, u"Elena"_s);
    StaffScreen &screen = openScreen();
    // This copy says "active" and stays right for the first two calls, as the first one is
    // cancelled. The third call needs a fresh lookup, since the member passed in decides between
    // deactivating and reactivating.
    const StaffMemberModel elena = *memberNamed(u"Elena"_s);

    QString title;
    onNextModal([&](QDialog &dialog) {
        title = dialog.windowTitle();
        static_cast<ConfirmDialog &>(dialog).cancelButton()->click();
    });
    screen.toggleActive(elena);
    EXPECT_EQ(title, u"Disattivare Elena?"_s);
    // The condition is false on purpose: it just runs the event loop for 200 ms, giving a change
    // sent by mistake time to show.
    testing::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(memberNamed(u"Elena"_s)->isActive);

    onNextModal([](QDialog &dialog) { static_cast<ConfirmDialog &>(dialog).confirmButton()->click(); });
    screen.toggleActive(elena);
    // The message is there as soon as the call returns, while the member's state has to be waited
    // for.
    EXPECT_EQ(snackText(&screen), u"Elena disattivato con successo."_s);
    ASSERT_TRUE(testing::waitUntil([&] { return !memberNamed(u"Elena"_s)->isActive; }));

    onNextModal([&](QDialog &dialog) {
        title = dialog.windowTitle();
        static_cast<ConfirmDialog &>(dialog).confirmButton()->click();
    });
    screen.toggleActive(*memberNamed(u"Elena"_s));
    EXPECT_EQ(title, u"Riattivare Elena?"_s);
    EXPECT_EQ(snackText(&screen), u"Elena riattivato con successo!"_s);
    ASSERT_TRUE(testing::waitUntil([&] { return memberNamed(u"Elena"_s)->isActive; }));
}

TEST_F(StaffScreensOnStack, TheCardMenuInvitesAgainOrSendsAPasswordLink)
{
    addMember(m_tenant, u"Quinto"_s, {m_secondStore});
    StaffScreen &screen = openScreen();
    const StaffMemberModel quinto = *memberNamed(u"Quinto"_s);
    // Having joined or not decides what inviteOrReset() sends, so the test first makes sure it is
    // on the invitation branch.
    ASSERT_FALSE(quinto.hasJoined);

    // Not joined yet: the invitation goes (again), its stores kept.
    screen.inviteOrReset(quinto);
    EXPECT_EQ(snackText(&screen), u"Invito reinviato, controlla l'email!"_s);
    // Seeding the member sent no mail, so exactly one message proves that a single invitation went
    // out.
    ASSERT_TRUE(testing::waitUntil([&] { return testing::messageCountTo(m_stack, *quinto.email) == 1; }));
    ASSERT_TRUE(testing::waitUntil([&] { return m_staff->state().status == StaffStatus::success; }));
    // The same id shows that the invitation used the existing row instead of adding a second
    // member.
    EXPECT_EQ(memberNamed(u"Quinto"_s)->id, quinto.id);
    EXPECT_EQ(memberNamed(u"Quinto"_s)->assignedStoreIds, QStringList{m_secondStore});
    EXPECT_FALSE(memberNamed(u"Quinto"_s)->userId.isEmpty());

    // The admin has joined: a password link instead.
    const StaffMemberModel *self = nullptr;
    for (const StaffMemberModel &member : m_staff->state().allStaff) {
        if (member.id == m_tenant.staffId)
            self = &member;
    }
    ASSERT_NE(self, nullptr);
    ASSERT_TRUE(self->hasJoined);
    // The copy gets the sign-in address, so the link goes to the mailbox counted here whatever
    // address the row holds.
    StaffMemberModel admin = *self;
    admin.email = m_tenant.user.email;
    // This mailbox may already hold messages, so the check is for one more than before.
    const int before = testing::messageCountTo(m_stack, m_tenant.user.email);
    screen.inviteOrReset(admin);
    ASSERT_TRUE(testing::waitUntil([&] { return m_staff->state().status == StaffStatus::emailSent; }));
    EXPECT_TRUE(testing::waitUntil([&] { return testing::messageCountTo(m_stack, m_tenant.user.email) == before + 1; },
                                   testing::kMailWritten));
}

TEST_F(StaffScreensOnStack, ACardOpensOnAClickAndItsDrawnMenuDeactivatesAfterAsking)
{
    addMember(m_tenant, u"Elena"_s);
    StaffScreen &screen = openScreen();
    ASSERT_TRUE(testing::waitUntil([&] { return cardNames(screen).contains(u"Elena"_s); }));
    const int row = int(cardNames(screen).indexOf(u"Elena"_s));
    // The card has to lie within the visible part of the list, or the click positions below would
    // miss it.
    screen.cardList()->scrollTo(screen.cards().index(row, 0));
    // An item view takes mouse events on its viewport, and visualRect() uses the viewport's
    // coordinates.
    QWidget *surface = screen.cardList()->viewport();

    // A click on the card, away from its button, opens the member's form.
    QString opened;
    onNextModal([&](QDialog &dialog) {
        // A checked cast: some other dialog would leave the name empty and still be rejected, so
        // the test fails instead of hanging.
        if (auto *form = qobject_cast<StaffFormDialog *>(&dialog))
            opened = form->nameField()->text();
        dialog.reject();
    });
    const QRect card = screen.cardList()->visualRect(screen.cards().index(row, 0));
    QTest::mouseClick(surface, Qt::LeftButton, {}, card.topLeft() + QPoint(30, 30));
    EXPECT_EQ(opened, u"Elena"_s);

    // The drawn button shows the card's menu; its switch asks first, then deactivates.
    QTest::mouseClick(surface, Qt::LeftButton, {}, menuButtonOf(screen, row).center());
    // The menu does not block: the click has returned and the popup is still open to be read.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (const QAction *action : menu->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, (QStringList{u"Re-invia Invito"_s, u"Disattiva Addetto"_s}));
    QString question;
    onNextModal([&](QDialog &dialog) {
        question = dialog.windowTitle();
        static_cast<ConfirmDialog &>(dialog).confirmButton()->click();
    });
    // The action is found by object name, independent of its label. Triggering it blocks until the
    // queued step confirms.
    menu->findChild<QAction *>(u"toggle_active"_s)->trigger();
    EXPECT_EQ(question, u"Disattivare Elena?"_s);
    EXPECT_EQ(snackText(&screen), u"Elena disattivato con successo."_s);
    ASSERT_TRUE(testing::waitUntil([&] { return !memberNamed(u"Elena"_s)->isActive; }));
    // The card is drawn from the list's model, so its badge is awaited separately from the cubit's
    // state. The row is reused, which relies on Elena keeping her place.
    ASSERT_TRUE(testing::waitUntil([&] { return !cardOf(screen, row).badge.isEmpty(); }));
}

TEST_F(StaffScreensOnStack, TheStoreFilterShowsNothingUntilAStoreIsChosen)
{
    addMember(m_tenant, u"Franco"_s, {m_secondStore});
    addMember(m_tenant, u"Gina"_s, {m_tenant.storeId});
    testing::runTask(m_staff->loadStaffForStore(m_tenant.storeId));
    // A copy taken before filtering, to show later that the screen's filter leaves the session
    // store's list alone.
    const std::vector<StaffMemberModel> pickers = m_staff->state().storeStaff;
    StaffScreen &screen = openScreen();
    screen.wholeCompanyChip()->setChecked(false);
    EXPECT_TRUE(screen.storeFilter()->isVisible());
    EXPECT_TRUE(screen.cards().rows().empty());
    EXPECT_TRUE(screen.emptyLabel()->isVisible());
    EXPECT_EQ(screen.emptyLabel()->text(), u"Nessun membro trovato"_s);

    const int index = screen.storeFilter()->findData(m_secondStore);
    // findData() gives -1 for an unknown store, which would clear the selection.
    ASSERT_GE(index, 0);
    screen.storeFilter()->setCurrentIndex(index);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice by the
    // user, so the test emits it.
    Q_EMIT screen.storeFilter()->activated(index);
    // The whole list is compared, so Gina, who belongs to the other store, must be gone.
    ASSERT_TRUE(testing::waitUntil([&] { return cardNames(screen) == QStringList{u"Franco"_s}; }));
    // The pickers go on offering the session store's staff.
    EXPECT_EQ(m_staff->state().storeStaff, pickers);

    screen.wholeCompanyChip()->setChecked(true);
    EXPECT_TRUE(cardNames(screen).contains(u"Gina"_s));
}

QStringList cardNames(const StaffSelectorModal &modal)
{
    QStringList names;
    for (const StaffSelectorCard *card : modal.cards())
        names.append(card->member().name);
    return names;
}

// The cards are 100 wide, each with the member's initial on an avatar in the primary colour, in lines
// centred in the grid with 16 between cards and lines; the sheet has no search field.
void expectCentredGridOfAvatarCards(StaffSelectorModal &modal)
{
    // Makes room for three cards but not four. With cards 100 wide the sum is 300 + 32 + 48 + 40 =
    // 420, while four cards and their three gaps need 448, so the fourth wraps.
    modal.resize(StaffSelectorCard::kWidth * 3 + 2 * 16 + 2 * 24 + 40, modal.height());
    // Lets the layout settle after the resize, before positions are read.
    QApplication::processEvents();
    EXPECT_TRUE(modal.findChildren<QLineEdit *>().isEmpty());
    ASSERT_GE(modal.cards().size(), 4u);
    const QColor primary = KorvanThemeContext::of(&modal).primary();
    // Keyed by the top edge of the cards, so the lines come out from top to bottom.
    std::map<int, std::vector<QRect>> lines;
    for (StaffSelectorCard *card : modal.cards()) {
        SCOPED_TRACE(card->member().name.toStdString());
        EXPECT_EQ(card->width(), 100);
        EXPECT_TRUE(card->isVisible());
        const QImage shot = card->grab().toImage();
        // Samples a third of the avatar's height below its centre, to hit the background and not
        // the initial drawn in the middle.
        EXPECT_EQ(shot.pixelColor(card->avatarRect().center() + QPoint(0, card->avatarRect().height() / 3)).rgb(),
                  primary.rgb());
        lines[card->y()].push_back(card->geometry());
    }
    ASSERT_GE(lines.size(), 2u) << "the cards wrap onto a second line";
    const int gridWidth = modal.grid()->width();
    for (auto &[top, cards] : lines) {
        std::sort(cards.begin(), cards.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
        for (std::size_t i = 1; i < cards.size(); ++i)
            EXPECT_EQ(cards[i].left() - cards[i - 1].right() - 1, 16);
        // Space on the left must equal space on the right. In a grid 372 wide, a line of 332 spans
        // 20 to 351, and 371 - 351 is 20 again. The tolerance of 1 covers an odd remainder.
        EXPECT_NEAR(cards.front().left(), gridWidth - 1 - cards.back().right(), 1) << "line at " << top;
    }
    EXPECT_EQ(std::next(lines.begin())->first - lines.begin()->first - lines.begin()->second.front().height(), 16);
}

TEST_F(StaffScreensOnStack, ThePickerOffersTheActiveStaffAsCardsAndCancellingGivesNobody)
{
    // "Chi sei?" offers the staff of the session's store, read at every sign-in.
    for (const QString &name : {u"Ivo"_s, u"Mirta"_s, u"Nello"_s})
        addMember(m_tenant, name, {m_tenant.storeId});
    addMember(m_tenant, u"Luca Spento"_s, {m_tenant.storeId}, false);
    // Both lists are read again, because the members were added after sign-in.
    testing::runTask(m_staff->loadAllStaff());
    testing::runTask(m_staff->loadStaffForStore(m_tenant.storeId));
    QWidget context;
    QStringList offered;
    onNextModal([&](QDialog &dialog) {
        auto &modal = static_cast<StaffSelectorModal &>(dialog);
        EXPECT_TRUE(modal.spinner()->isHidden());
        offered = cardNames(modal);
        expectCentredGridOfAvatarCards(modal);
        modal.findChild<QPushButton *>(u"staffSelectorCancel"_s)->click();
    });
    // Blocks until the step above cancels; a cancelled picker gives no member rather than a
    // default one.
    EXPECT_EQ(getStaffMember(&context, *m_session, m_staff), std::nullopt);
    EXPECT_TRUE(offered.contains(u"Ivo"_s));
    EXPECT_FALSE(offered.contains(u"Luca Spento"_s));

    onNextModal([&](QDialog &dialog) {
        auto &modal = static_cast<StaffSelectorModal &>(dialog);
        const auto ivo = std::find_if(modal.cards().begin(), modal.cards().end(),
                                      [](const StaffSelectorCard *card) { return card->member().name == u"Ivo"_s; });
        ASSERT_NE(ivo, modal.cards().end());
        // One click both chooses and closes, otherwise the call below would not return.
        QTest::mouseClick(*ivo, Qt::LeftButton);
    });
    const std::optional<StaffMemberModel> chosen = getStaffMember(&context, *m_session, m_staff);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->name, u"Ivo"_s);

    // A single-user workstation asks nobody.
    m_session->setIsSingleUserMode(true);
    // No step is queued: in single-user mode the session's current member comes back without a
    // dialog.
    const std::optional<StaffMemberModel> me = getStaffMember(&context, *m_session, m_staff);
    EXPECT_EQ(me, m_session->state().currentStaffMember);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Opened while the staff loads: a spinner, then the cards once the list arrives, without reopening.
TEST_F(StaffScreensOnStack, ThePickerOpenedWhileTheStaffLoadsShowsTheCardsOnceLoaded)
{
    addMember(m_tenant, u"Ivo"_s, {m_tenant.storeId});
    // The store's staff is already in the cubit, so the missing cards below come from the loading
    // status and not from an empty list.
    testing::runTask(m_staff->loadStaffForStore(m_tenant.storeId));
    QWidget context;
    // The task is kept and driven later by runTask(). Until then no events are processed, so the
    // status stays at loading while the modal is checked.
    QCoro::Task<> load = m_staff->loadAllStaff();
    ASSERT_EQ(m_staff->state().status, StaffStatus::loading);
    StaffSelectorModal modal(m_staff, &context);
    modal.show();
    EXPECT_TRUE(modal.spinner()->isVisible());
    EXPECT_TRUE(modal.cards().empty());
    // Loading must not look like "nobody found".
    EXPECT_TRUE(modal.emptyLabel()->isHidden());
    testing::runTask(std::move(load));
    EXPECT_TRUE(modal.spinner()->isHidden());
    // Checked on the same modal object, which has to follow the cubit by itself.
    EXPECT_TRUE(cardNames(modal).contains(u"Ivo"_s));
}

TEST_F(StaffScreensOnStack, AStoreWithOnlyInactiveStaffOffersNobodyAndDoesNotFallBack)
{
    addMember(m_tenant, u"Marta Spenta"_s, {m_secondStore}, false);
    const StoreModel *second = m_stores->state().find(m_secondStore);
    ASSERT_NE(second, nullptr);
    m_session->changeStore(*second);
    testing::runTask(m_staff->loadStaffForStore(m_secondStore));
    // One member was read, so the empty picker below results from leaving out inactive staff and
    // not from a store without staff.
    ASSERT_EQ(m_staff->state().storeStaff.size(), 1u);
    QWidget context;
    QString status;
    bool noCards = false;
    onNextModal([&](QDialog &dialog) {
        auto &modal = static_cast<StaffSelectorModal &>(dialog);
        // The text counts only if the label is visible; a hidden label gives an empty string and
        // fails the check.
        status = modal.emptyLabel()->isVisible() ? modal.emptyLabel()->text() : QString();
        noCards = modal.cards().empty();
        modal.reject();
    });
    EXPECT_EQ(showStaffSelectorModal(&context, m_staff), std::nullopt);
    EXPECT_EQ(status, u"Nessun collaboratore attivo trovato."_s);
    EXPECT_TRUE(noCards);
}

TEST_F(StaffScreensOnStack, TheSectionShowsTheStoresStaffWithTheChosenOneAndTheSessionsOwn)
{
    const QString nina = addMember(m_tenant, u"Nina"_s, {m_tenant.storeId});
    const QString olga = addMember(m_tenant, u"Olga Spenta"_s, {m_tenant.storeId}, false);
    testing::runTask(m_staff->loadStaffForStore(m_tenant.storeId));
    std::vector<QString> tapped;
    StaffSection section(
        u"Assegnato A"_s, std::nullopt, [&](const StaffMemberModel &m) { tapped.push_back(*m.id); }, m_staff,
        m_session);
    // Reads the chips on each call, since a change of selection can add or remove some.
    const auto chipTexts = [&] {
        QStringList texts;
        for (const QPushButton *chip : section.chips())
            texts.append(chip->text());
        return texts;
    };
    const auto chosenIds = [&] {
        QStringList ids;
        for (const QPushButton *chip : section.chips()) {
            if (chip->property("chosen").toBool())
                ids.append(chip->property("staffId").toString());
        }
        return ids;
    };
    // The session's own member, chosen by default; the inactive one is left out.
    const QString me = m_session->state().currentStaffMember->name;
    EXPECT_TRUE(chipTexts().contains(u"Tu (%1)"_s.arg(me))) << chipTexts().join(u", "_s).toStdString();
    EXPECT_TRUE(chipTexts().contains(u"Nina"_s));
    EXPECT_FALSE(chipTexts().contains(u"Olga Spenta"_s));
    EXPECT_EQ(chosenIds(), QStringList{m_tenant.staffId});
    // The default choice is highlighted without calling the tap callback, so a form learns of taps
    // alone.
    EXPECT_TRUE(tapped.empty());

    // An inactive member already assigned stays, highlighted. The highlight moves over 200 ms: the chip
    // chosen now fills from plain, the one chosen before empties.
    section.setSelectedStaffId(olga);
    EXPECT_TRUE(chipTexts().contains(u"Olga Spenta"_s));
    EXPECT_EQ(chosenIds(), QStringList{olga});
    for (QPushButton *chip : section.chips()) {
        const QString id = chip->property("staffId").toString();
        auto *move = chip->findChild<QVariantAnimation *>(u"chipHighlightAnimation"_s);
        SCOPED_TRACE(id.toStdString());
        // Two chips change, Olga's and the session member's. The others, such as Nina's, must have
        // no animation.
        if (id != olga && id != m_tenant.staffId) {
            EXPECT_EQ(move, nullptr);
            continue;
        }
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->duration(), 200);
        // Olga's chip runs from 0 to 1 and the session member's from 1 to 0, so the starting value
        // is 1 - end in both cases.
        const qreal end = id == olga ? 1.0 : 0.0;
        EXPECT_EQ(chip->property("chipHighlight").toReal(), 1.0 - end);
        // Jumps to the end of the 200 ms instead of waiting for them.
        move->setCurrentTime(200);
        EXPECT_EQ(chip->property("chipHighlight").toReal(), end);
    }
    // Rendered again with the same choice: nothing moves.
    section.setSelectedStaffId(olga);
    for (const QPushButton *chip : section.chips())
        EXPECT_EQ(chip->findChild<QVariantAnimation *>(), nullptr);

    // A tap tells the form and leaves the highlight to it.
    const auto ninaChip = std::find_if(section.chips().begin(), section.chips().end(), [&](const QPushButton *chip) {
        return chip->property("staffId").toString() == nina;
    });
    ASSERT_NE(ninaChip, section.chips().end());
    (*ninaChip)->click();
    EXPECT_EQ(tapped, std::vector<QString>{nina});
    // The tap reported Nina, yet Olga stays chosen until the owner calls setSelectedStaffId().
    EXPECT_EQ(chosenIds(), QStringList{olga});
}

TEST_F(StaffScreensOnStack, TheSectionWithNoStoreLoadedSaysSo)
{
    // A store the session turns to is not read until asked: the sign-in read only the first store's staff.
    const StoreModel *second = m_stores->state().find(m_secondStore);
    ASSERT_NE(second, nullptr);
    m_session->changeStore(*second);
    // The tap callback is left empty, since nothing is tapped here.
    StaffSection section(u"Assegnato A"_s, std::nullopt, {}, m_staff, m_session);
    EXPECT_TRUE(section.chips().empty());
    // The section is not shown in this test, so isVisible() would be false whatever the label's
    // state; isHidden() reads the label's own flag.
    EXPECT_FALSE(section.emptyLabel()->isHidden());
}

} // namespace
} // namespace korvan
