// The screens of sign-in, onboarding and the shell, driven headless through the real composition
// root against the local stack.
#include "core/blocs/session/session_cubit.h"
#include "core/config/dot_env.h"
#include "core/data/preferences_store.h"
#include "core/data/user_folders.h"
#include "core/di/service_locator.h"
#include "core/layout/app_menu.h"
#include "core/layout/app_shell.h"
#include "core/root/korvan_app.h"
#include "core/root/root_providers.h"
#include "core/root/service_registry_init.h"
#include "core/routes/app_router.h"
#include "core/routes/deep_link_inbox.h"
#include "core/routes/not_found_page.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/theme_bloc.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/ui/set_password_screen.h"
#include "features/customer_orders/ui/customer_order_form_screen.h"
#include "features/master_data/staff/ui/staff_picker.h"
#include "features/onboarding/ui/onboarding_screen.h"
#include "features/tickets/ui/ticket_form_screen.h"
#include "features/tickets/ui/ticket_success_sheet.h"

#include "stack_testing.h"
#include "whole_program_test.h"

#include <supabase/client.h>

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Thirteen characters, well above the six that the sign-up form asks for, so accounts made with it
// fail on length nowhere.
const QString kPassword = u"korvan-test-1"_s;

// The screens of the whole program, found by name among those shown.
class ShellFlow : public WholeProgramTest
{
protected:
    // Waits for the route and for its page to be showing. A miss is recorded here with both
    // locations, and the result is also returned so that a test can stop with ASSERT_TRUE before
    // it reaches for widgets that are not there.
    bool waitForLocation(const QString &location)
    {
        const bool reached = testing::waitUntil([&] {
            // The routed pages stand inside the update layer, shown when the application is.
            return router().location() == location && router().content()->isVisibleTo(m_app.get());
        });
        EXPECT_TRUE(reached) << "at " << router().location().toStdString() << ", wanted " << location.toStdString();
        return reached;
    }

    template<typename T = QWidget>
    T *widget(const QString &name) const
    {
        // Several pages can hold a widget of the same name, such as pageBackButton, so hidden ones
        // are passed over and the first one showing is taken. Visibility is asked relative to the
        // application widget, which works even when its window is not on a screen. The result is
        // null when nothing fits.
        for (T *found : m_app->findChildren<T *>(name)) {
            if (found->isVisibleTo(m_app.get()))
                return found;
        }
        return nullptr;
    }

    // Replaces the whole text of the field, without key events. The ASSERT inside leaves just this
    // helper: the test is marked as failed but runs on, so later steps may fail as a consequence.
    // The same holds for click.
    void type(const QString &field, const QString &text) const
    {
        auto *found = widget<KorvanTextField>(field);
        ASSERT_NE(found, nullptr) << field.toStdString();
        found->setText(text);
    }

    void click(const QString &button) const
    {
        auto *found = widget<QAbstractButton>(button);
        ASSERT_NE(found, nullptr) << button.toStdString();
        // Handlers connected directly have run when this returns, but work they send to the
        // backend has not finished, so callers wait for its outcome. Qt ignores a click on a
        // disabled button, which is why tests wait for a button to be enabled where that takes
        // time.
        found->click();
    }

    // An empty string stands for no snack bar at all, so a test can poll this until some text
    // appears.
    QString snackText() const
    {
        const SnackBar *bar = SnackBar::current(m_app.get());
        return bar ? bar->text() : QString();
    }

    // Fills the form and presses its button without waiting. It serves sign-up as well: a test
    // that clicks toggleModeButton first gets a new account from the same three steps.
    void signIn(const QString &email, const QString &password)
    {
        type(u"emailField"_s, email);
        type(u"passwordField"_s, password);
        click(u"submitButton"_s);
    }

    // A signed-up user that owns a company with one store and has its own staff profile.
    QString completeAccount(const QString &email) { return m_admin->createTenant(email, kPassword).user.id; }

    // A complete account signed in through the sign-in page, at the dashboard.
    bool signInToTheShell(const QString &emailPrefix)
    {
        // The account is complete before the program starts, so signing in leads straight to the
        // dashboard and not to onboarding. The first missed location ends the helper with false,
        // and callers wrap it in ASSERT_TRUE.
        const QString email = testing::uniqueEmail(emailPrefix);
        completeAccount(email);
        startApp();
        if (!waitForLocation(u"/login"_s))
            return false;
        signIn(email, kPassword);
        return waitForLocation(u"/"_s);
    }
};

TEST_F(ShellFlow, SignUpThenTheThreeOnboardingPagesEndInTheShellAndSignOutReturnsToSignIn)
{
    startApp();
    ASSERT_TRUE(waitForLocation(u"/login"_s));
    const QString email = testing::uniqueEmail(u"shell"_s);
    // The page opens in sign-in mode. Without this click the unknown address would be refused
    // instead of registered.
    click(u"toggleModeButton"_s);
    signIn(email, kPassword);
    ASSERT_TRUE(waitForLocation(u"/onboarding"_s));

    auto *onboarding = widget<OnboardingScreen>(u"onboardingScreen"_s);
    ASSERT_NE(onboarding, nullptr);
    EXPECT_EQ(onboarding->currentPage(), 0);
    type(u"companyNameField"_s, u"Telefonia Rossi"_s);
    click(u"saveCompanyButton"_s);
    // The page number and the loading layer are both awaited, so the next fields are filled once
    // the page has turned and nothing covers it any more.
    ASSERT_TRUE(
        testing::waitUntil([&] { return onboarding->currentPage() == 1 && !onboarding->isLoadingLayerShown(); }));

    type(u"storeNameField"_s, u"Negozio Centro"_s);
    type(u"storeAddressField"_s, u"Via Roma 1"_s);
    // Typed in small letters on purpose: the stored row is expected to hold MI.
    type(u"storeProvinceField"_s, u"mi"_s);
    click(u"saveStoreButton"_s);
    ASSERT_TRUE(
        testing::waitUntil([&] { return onboarding->currentPage() == 2 && !onboarding->isLoadingLayerShown(); }));

    // The address was not typed on this page. It is carried over from the account that signed up.
    EXPECT_EQ(widget<KorvanTextField>(u"staffEmailField"_s)->text(), email);
    type(u"staffNameField"_s, u"Mario Rossi"_s);
    type(u"staffJobTitleField"_s, u"Titolare"_s);
    click(u"saveStaffButton"_s);
    ASSERT_TRUE(waitForLocation(u"/"_s));
    ASSERT_NE(router().shell(), nullptr);
    EXPECT_EQ(session().state().status, SessionStatus::authenticated);

    const QString userId = session().state().user->id;
    // The checks follow the ids from the user to the staff row, from there to the company's store
    // and to the link between staff and store. Sizes are asserted before an element is read,
    // because indexing an empty array would be invalid.
    const QJsonArray staff = m_admin->select(u"staff_members"_s, u"user_id"_s, userId);
    ASSERT_EQ(staff.size(), 1);
    const QJsonArray stores = m_admin->select(u"stores"_s, u"company_id"_s, staff[0]["company_id"].toString());
    ASSERT_EQ(stores.size(), 1);
    EXPECT_EQ(stores[0]["province"].toString(), "MI");
    EXPECT_EQ(m_admin->select(u"staff_in_stores"_s, u"staff_member_id"_s, staff[0]["id"].toString()).size(), 1);
    EXPECT_EQ(staff[0]["system_role"].toString(), "admin");

    testing::runTask(session().signOut());
    ASSERT_TRUE(waitForLocation(u"/login"_s));
    // The shell belongs to the signed-in program, so signing out must take it down and not just
    // cover it with the sign-in page.
    EXPECT_EQ(router().shell(), nullptr);
}

// Pages and the frame are built long after the theme is applied, and still come in its typeface.
TEST_F(ShellFlow, PagesBuiltAfterTheThemeIsAppliedUseItsTypeface)
{
    const QString email = testing::uniqueEmail(u"typeface"_s);
    completeAccount(email);
    startApp();
    const std::string family = korvanLightTheme().text.bodyMedium.font.family().toStdString();
    // A null pointer gives an empty name, so a missing label shows up as a failed comparison and
    // not as a crash.
    const auto familyOf = [](const QWidget *shown) { return shown ? shown->font().family().toStdString() : ""; };
    ASSERT_TRUE(waitForLocation(u"/login"_s));
    // The inner line edit is asked, because it is the widget that draws the typed text and the
    // outer field's font would prove nothing about it.
    EXPECT_EQ(familyOf(widget<KorvanTextField>(u"emailField"_s)->findChild<QLineEdit *>()), family);
    signIn(email, kPassword);
    ASSERT_TRUE(waitForLocation(u"/"_s));
    EXPECT_EQ(familyOf(widget(u"appVersionLabel"_s)), family);
    EXPECT_EQ(familyOf(widget(u"homePage"_s)->findChild<QLabel *>()), family);
}

// WCAG's contrast ratio: 1 for the same colour, 21 for black on white.
double contrast(const QColor &a, const QColor &b)
{
    // Each channel is turned from its stored value into linear light, with a straight line near
    // black and a power curve above, then weighted by how bright the eye finds it. The weights add
    // up to 1, so white has luminance 1 and black 0, giving 1.05 / 0.05 = 21. A mid grey with
    // channels of 0.5 has about 0.214, which against white gives 1.05 / 0.264, or about 3.98.
    // Alpha plays no part.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double one = luminance(a);
    const double other = luminance(b);
    // The brighter colour goes on top whichever argument it was, so the order of the arguments
    // does not matter and the result is at least 1.
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

// Every text on screen is readable on the theme's page and surface, and text that has no colour of its
// own is the theme's primary text (in the light theme its on-surface colour, never plain black).
void expectThemeText(const QWidget *root, const KorvanTheme &theme, const char *where)
{
    // The text is measured against both backgrounds, because nothing here tells which of them a
    // widget stands on. It returns the description it built, so that the caller's own check can
    // fail with the same words. The inner parentheses make the joining start from a std::string,
    // as two plain C strings cannot be added.
    const auto expectReadable = [&theme, where](const QColor &text, const QString &shown) {
        const std::string name = where + (": \"" + shown.toStdString() + "\" in ") + text.name().toStdString();
        EXPECT_GE(contrast(text, theme.pageBackground), 3.0) << name;
        EXPECT_GE(contrast(text, theme.scheme.surface), 3.0) << name;
        return name;
    };
    int plain = 0;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        // Hidden labels, empty ones and those that show a picture draw no text, so their colour
        // says nothing.
        if (!label->isVisibleTo(root) || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        // The label's own foreground role is asked, since a label may be set to draw with a role
        // other than the default one.
        const QColor text = label->palette().color(label->foregroundRole());
        const std::string name = expectReadable(text, label->text());
        // A colour counts as the label's own when its style sheet mentions one or when a palette
        // was set on it explicitly. Such a label has to be readable, as checked just above, but is
        // not held to the theme's primary text.
        const bool ownColour = label->styleSheet().contains(u"color"_s) || label->testAttribute(Qt::WA_SetPalette);
        // A label on a text button writes in the button's colour.
        if (ownColour || qobject_cast<const QAbstractButton *>(label->parentWidget()))
            continue;
        ++plain;
        EXPECT_EQ(text.rgba(), theme.text.titleLarge.color.rgba()) << name;
    }
    // The menu's entries are text on the menu's surface.
    for (const QAbstractButton *entry : root->findChildren<QAbstractButton *>(QRegularExpression(u"^menu_"_s))) {
        // The pattern needs the underscore right after menu, so it finds the entries and leaves
        // out menuGroup_ and menuToggle. On the sign-in page, which has no menu, the loop simply
        // finds nothing.
        if (entry->isVisibleTo(root) && !entry->text().isEmpty())
            expectReadable(entry->palette().color(QPalette::ButtonText), entry->text());
    }
    for (const QLineEdit *field : root->findChildren<QLineEdit *>()) {
        // A field may be empty, so its accessible name is what identifies it in a failure.
        if (field->isVisibleTo(root))
            expectReadable(field->palette().color(QPalette::Text), field->accessibleName());
    }
    // Guards against passing for nothing: if every label were skipped, the colour comparison above
    // would not have run once.
    EXPECT_GT(plain, 0) << where << ": no text without a colour of its own was checked";
}

// Takes the theme mode as its parameter, so each mode gets a run of its own with a newly started
// program.
class ShellFlowTheme : public ShellFlow, public ::testing::WithParamInterface<AppThemeMode>
{};

// The theme is switched on the sign-in page; the shell, its pages and pop-up built after signing in, and
// the sign-in page built again after signing out, all come in it.
TEST_P(ShellFlowTheme, PagesBuiltAfterSignInAndSignOutTakeTheThemesColours)
{
    const AppThemeMode mode = GetParam();
    const KorvanTheme &theme = mode == AppThemeMode::dark ? korvanDarkTheme() : korvanLightTheme();
    const QString email = testing::uniqueEmail(u"theme"_s);
    completeAccount(email);
    startApp();
    ASSERT_TRUE(waitForLocation(u"/login"_s));
    const std::shared_ptr<ThemeBloc> themes = sl().get<ThemeBloc>();
    // The opposite mode is asked for first, then the wanted one, so at least one real change takes
    // place whatever mode the program started in. For dark that is light, then dark. Asking for
    // the wanted mode alone could be no change at all, and nothing would be tested.
    themes->add(ChangeThemeEvent{mode == AppThemeMode::dark ? AppThemeMode::light : AppThemeMode::dark});
    themes->add(ChangeThemeEvent{mode});
    expectThemeText(router().content(), theme, "sign-in");

    signIn(email, kPassword);
    ASSERT_TRUE(waitForLocation(u"/"_s));
    expectThemeText(router().content(), theme, "home and menu");

    // The collapsed rail's pop-up is a window of its own.
    AppMenu *menu = router().shell()->sideMenu();
    menu->setCollapsed(true);
    // Carries out pending deleteLater calls now. findChild does not look at visibility, so a
    // button of the expanded menu still waiting to be deleted could otherwise be found in place of
    // the rail's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *group = menu->findChild<QToolButton *>(u"menuGroup_Operatività"_s);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->iconSize(), QSize(24, 24));
    auto *popup = group->findChild<QMenu *>();
    ASSERT_NE(popup, nullptr);
    // The pop-up has not been shown, and Qt applies style and palette to a widget at its first
    // showing. Polishing it by hand makes the colours read below the final ones.
    popup->ensurePolished();
    EXPECT_EQ(popup->palette().color(QPalette::Window).rgba(), theme.scheme.surface.rgba());
    EXPECT_EQ(popup->palette().color(QPalette::WindowText).rgba(), theme.text.titleLarge.color.rgba());

    // Signing out builds the sign-in page a second time, now long after the theme was switched,
    // which is a different case from the page that was on screen during the switch.
    testing::runTask(session().signOut());
    ASSERT_TRUE(waitForLocation(u"/login"_s));
    expectThemeText(router().content(), theme, "sign-in after sign-out");
}

INSTANTIATE_TEST_SUITE_P(Themes, ShellFlowTheme, ::testing::Values(AppThemeMode::light, AppThemeMode::dark),
                         [](const auto &testCase) { return testCase.param == AppThemeMode::dark ? "Dark" : "Light"; });

TEST_F(ShellFlow, ALocationAskedBeforeSignInOpensOnceAfterIt)
{
    const QString email = testing::uniqueEmail(u"pending"_s);
    completeAccount(email);
    startApp();
    ASSERT_TRUE(waitForLocation(u"/login"_s));
    router().go(u"/tasks/form/abc?x=1"_s);
    ASSERT_TRUE(waitForLocation(u"/login"_s));
    // Signed out, the request ends at sign-in again, but the asked location is kept whole, its
    // query included.
    EXPECT_EQ(router().pendingLocation(), u"/tasks/form/abc?x=1"_s);

    signIn(email, kPassword);
    // The home page opens the asked location on top of itself.
    ASSERT_TRUE(waitForLocation(u"/tasks/form/abc?x=1"_s));
    // Two pages are open, home and the asked one above it, so there is something to go back to.
    // The kept location must be empty by now, or it would open again at a later visit to home.
    EXPECT_EQ(router().depth(), 2);
    EXPECT_EQ(qobject_cast<NotFoundPage *>(router().currentPage()), nullptr);
    EXPECT_FALSE(router().pendingLocation().has_value());
    EXPECT_TRUE(router().pop());
    EXPECT_EQ(router().location(), u"/"_s);
}

TEST_F(ShellFlow, AnIncompleteAccountIsSentToOnboardingAtItsStep)
{
    const QString email = testing::uniqueEmail(u"incomplete"_s);
    const QString userId = m_admin->createUser(email, kPassword);
    // The account gets a company but no store, so the first onboarding step is done and the second
    // is not. The id in the answer shows that the row was really stored.
    ASSERT_TRUE(m_admin->insert(u"companies"_s, {{"user_id", userId}, {"name", "Senza negozi"}}).contains("id"));
    startApp();
    ASSERT_TRUE(waitForLocation(u"/login"_s));
    signIn(email, kPassword);
    ASSERT_TRUE(waitForLocation(u"/onboarding"_s));
    auto *onboarding = widget<OnboardingScreen>(u"onboardingScreen"_s);
    ASSERT_NE(onboarding, nullptr);
    // Pages count from 0, so 1 is the store page: the company step is skipped because the company
    // already exists.
    EXPECT_EQ(onboarding->currentPage(), 1);

    // Signed in, neither the sign-in page nor an unknown page gets past onboarding.
    router().go(u"/login"_s);
    // Read without waiting, because the redirect is decided within the call to go.
    EXPECT_EQ(router().location(), u"/onboarding"_s);
    click(u"onboardingSignOut"_s);
    ASSERT_TRUE(waitForLocation(u"/login"_s));
}

TEST_F(ShellFlow, SignedInAnUnknownPathShowsTheNotFoundPageInsteadOfRedirecting)
{
    ASSERT_TRUE(signInToTheShell(u"unknown"_s));
    router().go(u"/nowhere/at/all"_s);
    // The address stays as it was asked. A redirect to home would hide from the user that the page
    // does not exist.
    EXPECT_EQ(router().location(), u"/nowhere/at/all"_s);
    EXPECT_NE(qobject_cast<NotFoundPage *>(router().currentPage()), nullptr);
    // This account already has its company, store and staff profile, so onboarding has nothing
    // left to ask and the request lands at home.
    router().go(u"/onboarding"_s);
    EXPECT_EQ(router().location(), u"/"_s);
}

TEST_F(ShellFlow, AnOrderLabelsLinkOpensTheOrderPageAndAForeignLinkGoesNowhere)
{
    ASSERT_TRUE(signInToTheShell(u"orderlink"_s));
    // The id in this link is well formed, so what gets it ignored is the page it names and not a
    // broken id.
    m_inbox->receive(u"korvanapp://settings/form/6d1b2c3a-1111-4222-8333-944455556666"_s);
    EXPECT_EQ(router().location(), u"/"_s);
    const QString companyId = *session().state().company->id;
    // The records go straight into the backend after sign-in, so the program has not been handed
    // this order and must fetch it by the id in the link.
    const QJsonObject customer = m_admin->insert(
        u"customers"_s, {{"company_id", companyId}, {"name", "Anna Bianchi"}, {"phone_number", "3471234567"}});
    const QJsonObject order = m_admin->insert(u"customer_orders"_s, {{"company_id", companyId},
                                                                     {"customer_id", customer.value("id").toString()},
                                                                     {"product_description", "Cover MagSafe"},
                                                                     {"order_date", "2025-06-02T10:00:00.000Z"}});
    const QString id = order.value("id").toString();
    ASSERT_FALSE(id.isEmpty());
    // The link carries the id in capitals while the location is expected with the id as stored, so
    // the program has to bring both to one spelling.
    m_inbox->receive(u"korvanapp://orders/form/"_s + id.toUpper());
    ASSERT_TRUE(waitForLocation(u"/orders/form/"_s + id));
    auto *form = qobject_cast<CustomerOrderFormScreen *>(router().currentPage());
    ASSERT_NE(form, nullptr);
    // Opened by id alone, the form fills its fields once the stored order arrives.
    EXPECT_TRUE(testing::waitUntil([&] { return form->productField()->text() == u"Cover MagSafe"_s; }));
    EXPECT_EQ(form->appBar()->title(), u"Dettaglio Ordine Cliente"_s);
    // A link replaces the page shown, so the way back leads to the order list.
    form->appBar()->backButton()->click();
    EXPECT_TRUE(waitForLocation(u"/orders"_s));
}

// Each refusal shows its Italian sentence and leaves both fields as they were typed.
struct BadInput
{
    const char *name;
    // Chooses between creating an account and signing in, by switching the form's mode before it
    // is filled.
    bool signUp;
    // Either typed as it stands, or one of two marks: <fresh> becomes a new address without an
    // account, <existing> a new address for which the test first creates one.
    QString email;
    QString password;
    QString message;
};

class ShellFlowBadInput : public ShellFlow, public ::testing::WithParamInterface<BadInput>
{};

TEST_P(ShellFlowBadInput, ShowsTheMessageAndKeepsWhatWasTyped)
{
    const BadInput &input = GetParam();
    QString email = input.email;
    if (email == u"<fresh>"_s)
        email = testing::uniqueEmail(u"fresh"_s);
    if (email == u"<existing>"_s) {
        email = testing::uniqueEmail(u"existing"_s);
        // The account is made with kPassword. The wrong-password case therefore differs from it in
        // the password alone, and the duplicate sign-up repeats it exactly.
        ASSERT_FALSE(m_admin->createUser(email, kPassword).isEmpty());
    }
    startApp();
    ASSERT_TRUE(waitForLocation(u"/login"_s));
    if (input.signUp)
        click(u"toggleModeButton"_s);
    signIn(email, input.password);
    // Waits for any message and compares afterwards, so a wrong sentence is reported with its text
    // and not as a mere timeout.
    ASSERT_TRUE(testing::waitUntil([&] { return !snackText().isEmpty(); }));
    EXPECT_EQ(snackText(), input.message);
    EXPECT_EQ(widget<KorvanTextField>(u"emailField"_s)->text(), email);
    EXPECT_EQ(widget<KorvanTextField>(u"passwordField"_s)->text(), input.password);
    EXPECT_EQ(router().location(), u"/login"_s);
}

// Each row breaks one rule and keeps the rest in order, so that the message can be traced to it.
// The short password, for instance, comes with a fresh address: three characters are then the sole
// reason to refuse.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ShellFlowBadInput,
    ::testing::Values(
        BadInput{"EmptyEmail", false, u""_s, u"whatever1"_s, u"Inserisci l'indirizzo email."_s},
        BadInput{"MalformedEmail", true, u"non-una-email"_s, u"korvan-test-1"_s, u"Indirizzo email non valido."_s},
        BadInput{"ShortPassword", true, u"<fresh>"_s, u"abc"_s, u"La password deve avere almeno 6 caratteri."_s},
        BadInput{"WrongPassword", false, u"<existing>"_s, u"sbagliata-1"_s, u"Email o password non corretti."_s},
        BadInput{"DuplicateSignUp", true, u"<existing>"_s, u"korvan-test-1"_s,
                 u"Esiste già un account con questa email."_s}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

TEST_F(ShellFlow, TheRecoveryLinkOpensSetPasswordAndTheNewPasswordSignsIn)
{
    const QString email = testing::uniqueEmail(u"recovery"_s);
    completeAccount(email);
    startApp();
    ASSERT_TRUE(waitForLocation(u"/login"_s));
    type(u"emailField"_s, email);
    click(u"forgotPasswordTop"_s);
    // The message is awaited first, because the mail is looked up next and exists only after the
    // backend has taken the request.
    ASSERT_TRUE(testing::waitUntil([&] { return snackText().startsWith(u"Email per reset password inviata a "_s); }));

    const QString mailLink = testing::newestLinkTo(m_stack, email);
    ASSERT_FALSE(mailLink.isEmpty());
    // The mail holds a web link that leads on to a link of the program. Scheme and token are
    // asserted here, so a fault in the mail is told apart from one in the program's handling of
    // it.
    const QString programLink = testing::programLinkBehind(mailLink);
    ASSERT_TRUE(programLink.startsWith(u"korvanapp://"_s));
    ASSERT_TRUE(programLink.contains(u"access_token="_s));

    m_inbox->receive(programLink);
    ASSERT_TRUE(waitForLocation(u"/set-password"_s));
    auto *screen = widget<SetPasswordScreen>(u"setPasswordScreen"_s);
    ASSERT_NE(screen, nullptr);
    // The tokens of the link become a session in the background. Saving before that is finished
    // would be answered with the synchronisation error that the used-link test below expects.
    ASSERT_TRUE(testing::waitUntil([screen] { return screen->isSessionReady(); }));
    EXPECT_FALSE(m_inbox->hasPasswordFragment()); // handed over once
    // The restored session reloads behind the loading screen and then stays on this page.
    ASSERT_TRUE(waitForLocation(u"/set-password"_s));
    // The same object must still be there, not just a page of the same name: a rebuilt page would
    // have lost whatever the user had typed.
    ASSERT_EQ(widget<SetPasswordScreen>(u"setPasswordScreen"_s), screen);

    // A leading blank is not part of the password: six characters with it are only five without.
    screen->passwordField()->setText(u" abcde"_s);
    screen->confirmField()->setText(u" abcde"_s);
    click(u"setPasswordButton"_s);
    EXPECT_EQ(screen->passwordField()->errorText(), u"La password deve avere almeno 6 caratteri"_s);

    const QString newPassword = u"nuova-chiave-7"_s;
    screen->passwordField()->setText(newPassword);
    // The trailing blank stands in one of the two fields only. Compared as typed they would
    // differ, so reaching home shows that blanks are cut before the comparison.
    screen->confirmField()->setText(newPassword + u" "_s);
    click(u"setPasswordButton"_s);
    ASSERT_TRUE(waitForLocation(u"/"_s));
    EXPECT_EQ(snackText(), u"Password impostata con successo! Benvenuto in KORVAN."_s);

    // Home was reached with the session from the link, which proves little about the password. A
    // new sign-in with the text without blanks shows what was really stored.
    testing::runTask(session().signOut());
    ASSERT_TRUE(waitForLocation(u"/login"_s));
    signIn(email, newPassword);
    ASSERT_TRUE(waitForLocation(u"/"_s));
    EXPECT_EQ(session().state().status, SessionStatus::authenticated);
}

// ---- Every menu entry leads somewhere, and back ---------------------------------------------------

// Entries of the menu and the page each opens today: its own page at its location, or the not-found
// page for the pages not built yet.
struct MenuEntry
{
    QString group; // the group to open first, empty for a top-level entry
    // Must match the text of the pop-up's action exactly, since the collapsed rail is searched by
    // it. It also names the entry in failures.
    QString label;
    // The entry's button in the menu is called menu_ followed by this name.
    QString routeName;
    // The object name of the page and where it is; empty when the page is not built yet.
    QString page = {};
    QString location = {};
};

// A new menu entry needs a row here to be covered. Leaving out page and location makes the test
// expect the not-found page. A row with a page is checked for both the location and a visible
// widget of that name.
const std::vector<MenuEntry> kMenu{
    {{}, u"Dashboard"_s, u"home"_s, u"homePage"_s, u"/"_s},
    {u"Operatività"_s, u"Operazioni"_s, u"operations"_s, u"operationListScreen"_s, u"/operations"_s},
    {u"Operatività"_s, u"Assistenza"_s, u"tickets"_s, u"ticketListScreen"_s, u"/tickets"_s},
    {u"Operatività"_s, u"Ordini Clienti"_s, u"customer-orders"_s, u"customerOrderListScreen"_s, u"/orders"_s},
    {u"Operatività"_s, u"Tasks"_s, u"tasks"_s, u"taskListScreen"_s, u"/tasks"_s},
    {u"Operatività"_s, u"Sticky Notes"_s, u"notes"_s, u"notesBoard"_s, u"/notes"_s},
    {{}, u"Obiettivi"_s, u"targets"_s, u"targetListScreen"_s, u"/targets"_s},
    {u"Anagrafiche"_s, u"Clienti"_s, u"customers"_s, u"customersListScreen"_s, u"/master-data/customers"_s},
    {u"Anagrafiche"_s, u"Fornitori"_s, u"providers"_s, u"providerListScreen"_s, u"/master-data/providers"_s},
    {u"Anagrafiche"_s, u"Prodotti"_s, u"products"_s, u"productsScreen"_s, u"/master-data/products"_s},
    {{}, u"Impostazioni"_s, u"settings"_s, u"settingsScreen"_s, u"/settings"_s},
};

TEST_F(ShellFlow, EveryMenuEntryOpensItsPageOrTheNotFoundPageWhichLeadsBack)
{
    ASSERT_TRUE(signInToTheShell(u"menu"_s));

    const auto expectLanded = [&](const MenuEntry &entry, const char *how) {
        // Pages that were just left may still wait for deletion. They go first, so that the lookup
        // by name cannot answer with one of them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!entry.page.isEmpty()) {
            EXPECT_EQ(router().location(), entry.location) << how << " " << entry.label.toStdString();
            EXPECT_NE(widget(entry.page), nullptr) << how << " " << entry.label.toStdString();
            return;
        }
        auto *page = qobject_cast<NotFoundPage *>(router().currentPage());
        ASSERT_NE(page, nullptr) << how << " " << entry.label.toStdString() << " opened "
                                 << router().location().toStdString();
        EXPECT_TRUE(page->isVisibleTo(m_app.get()));
        page->backButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(router().location(), u"/"_s) << "back from " << entry.label.toStdString();
        // Both loops use the shell right after this, so it must have been built again on the way
        // back from the full-window page.
        ASSERT_NE(router().shell(), nullptr);
    };

    // The expanded side menu: groups open on a click (a built page keeps the frame, and its group open).
    for (const MenuEntry &entry : kMenu) {
        // The group is clicked only while its entry is not showing, so one left open by the entry
        // before is not clicked a second time.
        if (!entry.group.isEmpty() && !widget(u"menu_"_s + entry.routeName))
            click(u"menuGroup_"_s + entry.group);
        click(u"menu_"_s + entry.routeName);
        expectLanded(entry, "expanded");
    }

    // The collapsed rail: top-level icons and the groups' pop-ups. The frame comes back from the
    // full-window not-found page anew, with its menu expanded.
    for (const MenuEntry &entry : kMenu) {
        // Checked anew for each entry, because a frame that was rebuilt comes back expanded while
        // one that stayed is still collapsed. The toggle is pressed in the first case alone.
        if (!router().shell()->sideMenu()->isCollapsed()) {
            click(u"menuToggle"_s);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ASSERT_TRUE(router().shell()->sideMenu()->isCollapsed());
        if (entry.group.isEmpty()) {
            click(u"menu_"_s + entry.routeName);
        } else {
            auto *group = widget<QAbstractButton>(u"menuGroup_"_s + entry.group);
            ASSERT_NE(group, nullptr);
            QAction *chosen = nullptr;
            // The pop-up's actions can be read and triggered without opening it, so no menu window
            // has to appear. An entry missing from the pop-up leaves chosen null and fails with
            // its label.
            for (QAction *action : group->findChild<QMenu *>()->actions())
                if (action->text() == entry.label)
                    chosen = action;
            ASSERT_NE(chosen, nullptr) << entry.label.toStdString();
            chosen->trigger();
        }
        expectLanded(entry, "collapsed");
    }
}

// ---- A register and its form through the real routes ---------------------------------------------

TEST_F(ShellFlow, ANewProviderSavedFromItsFormIsListedOnComingBackAndTheArrowLeadsBackToo)
{
    ASSERT_TRUE(signInToTheShell(u"providers"_s));
    router().go(u"/master-data/providers"_s);
    ASSERT_TRUE(waitForLocation(u"/master-data/providers"_s));
    // Gives 0 both for an empty list and while no list is on screen, so it can be polled during a
    // page change.
    const auto listed = [this] {
        const auto *list = widget<QListView>(u"providerList"_s);
        return list ? list->model()->rowCount() : 0;
    };
    // The sentence is awaited instead of a count of 0, because the count is 0 before the list has
    // loaded as well. Only the sentence tells that the backend answered with nothing.
    ASSERT_TRUE(testing::waitUntil([this] {
        const auto *message = widget<QLabel>(u"providerListMessage"_s);
        return message && message->text() == u"Nessun fornitore trovato."_s;
    }));

    click(u"newProviderButton"_s);
    ASSERT_TRUE(waitForLocation(u"/providers/form"_s));
    // The form takes input once it has read the company's stores (the one store is switched on).
    ASSERT_TRUE(testing::waitUntil([this] {
        const auto *save = widget<QAbstractButton>(u"providerSaveButton"_s);
        return save && save->isEnabled();
    }));
    type(u"providerNameField"_s, u"Fastweb"_s);
    click(u"providerRoleChip_landline"_s);
    click(u"providerSaveButton"_s);
    // The form closes itself once the provider is saved. The list is polled after that, since the
    // new row arrives with a later read.
    ASSERT_TRUE(waitForLocation(u"/master-data/providers"_s));
    EXPECT_EQ(snackText(), u"Fornitore salvato con successo!"_s);
    ASSERT_TRUE(testing::waitUntil([&] { return listed() == 1; }));

    click(u"newProviderButton"_s);
    ASSERT_TRUE(waitForLocation(u"/providers/form"_s));
    click(u"pageBackButton"_s);
    ASSERT_TRUE(waitForLocation(u"/master-data/providers"_s));
    // The second form was left without saving, so the count has to come back to 1 and not to 2.
    ASSERT_TRUE(testing::waitUntil([&] { return listed() == 1; }));
}

// The company settings page through the real registry: the session's company, its numbering read from and
// written to the backend, and the saved record handed back to the session.
TEST_F(ShellFlow, CompanySettingsPageSavesTheCompanyAndItsNumberingAndLeadsBack)
{
    ASSERT_TRUE(signInToTheShell(u"company-settings"_s));
    // A copy, so the name and id used below stay those from before the save, which changes the
    // session's record.
    const CompanyModel company = *session().state().company;
    router().goNamed(u"company-settings"_s);
    ASSERT_TRUE(waitForLocation(u"/master-data/company-settings"_s));
    EXPECT_EQ(widget<KorvanTextField>(u"nameField"_s)->text(), company.name);
    // The name comes from the session and is there at once, but the numbering is read from the
    // backend. Its fields do not exist until the answer arrives, so they are awaited.
    ASSERT_TRUE(testing::waitUntil([&] { return widget<KorvanTextField>(u"prefixField_ticket"_s) != nullptr; }));
    EXPECT_EQ(widget<KorvanTextField>(u"prefixField_ticket"_s)->text(), u"TCK"_s);

    type(u"numberField_tickets_shipping"_s, u"120"_s);
    click(u"saveSequencesButton"_s);
    // The page shows more than one kind of document, yet one row is expected: a number that was
    // not changed is not stored. The TCK prefix seen above was therefore shown without a stored
    // row behind it.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return m_admin->select(u"document_sequences"_s, u"company_id"_s, *company.id).size() == 1; }));
    const QJsonObject row = m_admin->select(u"document_sequences"_s, u"company_id"_s, *company.id)[0].toObject();
    EXPECT_EQ(row["doc_type"].toString(), "tickets_shipping");
    EXPECT_EQ(row["next_value"].toInt(), 120);
    // The prefix was not typed in this test, so it is stored along with the number from what the
    // page already showed.
    EXPECT_EQ(row["prefix"].toString(), "DDT");

    type(u"cityField"_s, u"Lecce"_s);
    click(u"saveSettingsButton"_s);
    ASSERT_TRUE(testing::waitUntil([&] { return snackText() == u"Impostazioni salvate con successo!"_s; }));
    // The session and the backend are checked separately: other pages read the company from the
    // session, and a save that skipped it would leave them with the old city.
    EXPECT_EQ(session().state().company->city, u"Lecce"_s);
    EXPECT_EQ(m_admin->select(u"companies"_s, u"id"_s, *company.id)[0].toObject()["city"].toString(), "Lecce");

    // The page is a child of the master-data hub: going back returns there.
    click(u"pageBackButton"_s);
    EXPECT_TRUE(waitForLocation(u"/master-data"_s));
}

// The settings page through the real registry: the staff member's stored reminders listed and deleted in
// the backend, single-user mode handed to the session and remembered, each page leading back.
TEST_F(ShellFlow, SettingsPagesListAndDeleteRemindersAndSwitchSingleUserMode)
{
    ASSERT_TRUE(signInToTheShell(u"settings"_s));
    // Both ids are kept as plain strings, so the later checks do not depend on the session's state
    // at that time.
    const QString companyId = *session().state().company->id;
    const QString staffId = *session().state().currentStaffMember->id;
    (void)m_admin->insert(
        u"staff_task_reminder_defaults"_s,
        {{"company_id", companyId}, {"staff_id", staffId}, {"minutes_before", 90}, {"channel", "email"}});

    click(u"menu_settings"_s);
    ASSERT_TRUE(waitForLocation(u"/settings"_s));
    click(u"singleUserBox"_s);
    EXPECT_TRUE(session().state().isSingleUserMode);
    // The session is asked for the current run and the preference for the next one. Either could
    // be right without the other.
    EXPECT_EQ(sl().get<PreferencesStore>()->getBool(SessionCubit::kSingleUserModeKey), true);

    click(u"reminder-settingsEntry"_s);
    ASSERT_TRUE(waitForLocation(u"/settings/reminderSettings"_s));
    ASSERT_TRUE(testing::waitUntil([&] { return widget(u"reminderCard"_s) != nullptr; }));
    // The stored 90 minutes are shown in whole hours: 90 / 60 gives 1 and the remaining half hour
    // is not shown.
    EXPECT_EQ(widget<QLabel>(u"reminderWhen"_s)->text(), u"1 ore prima"_s);
    click(u"deleteReminderButton"_s);
    // The backend is asked, not the page, because a card that disappears would not prove that the
    // row is gone.
    EXPECT_TRUE(testing::waitUntil(
        [&] { return m_admin->select(u"staff_task_reminder_defaults"_s, u"staff_id"_s, staffId).isEmpty(); }));
    click(u"pageBackButton"_s);
    ASSERT_TRUE(waitForLocation(u"/settings"_s));

    click(u"themeSettingsEntry"_s);
    ASSERT_TRUE(waitForLocation(u"/settings/themeSettings"_s));
    click(u"pageBackButton"_s);
    ASSERT_TRUE(waitForLocation(u"/settings"_s));
    // The same page as in the test before, but opened from settings, so its arrow leads back here
    // and not to the master-data hub.
    click(u"company-settingsEntry"_s);
    ASSERT_TRUE(waitForLocation(u"/master-data/company-settings"_s));
    click(u"pageBackButton"_s);
    EXPECT_TRUE(waitForLocation(u"/settings"_s));
}

// ---- A saved session the backend refuses ---------------------------------------------------------

QByteArray base64Url(const QByteArray &bytes)
{
    // Tokens use the URL alphabet without padding. With ordinary base64 the token would be refused
    // for its shape, and the signature would not be put to the test.
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// A token in the backend's format, signed with a key that is not the backend's.
QString tokenSignedElsewhere(const QString &userId, qint64 expiresAt)
{
    const QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const QByteArray claims = base64Url(
        QJsonDocument(
            QJsonObject{{"sub", userId}, {"role", "authenticated"}, {"aud", "authenticated"}, {"exp", expiresAt}})
            .toJson(QJsonDocument::Compact));
    // The signature covers header and claims exactly as encoded, joined by a dot. It is computed
    // correctly with another key, so the key is the one thing wrong with the token.
    const QByteArray signature = base64Url(
        QMessageAuthenticationCode::hash(header + '.' + claims, "not-the-stack-key", QCryptographicHash::Sha256));
    return QString::fromLatin1(header + '.' + claims + '.' + signature);
}

// Two ways of getting a refused session: the first two values are built here from made-up tokens,
// the last two are real sessions that the backend withdraws afterwards.
enum class Refusal {
    signedWithAnotherKey, // the stack was reset, or the keys changed
    unknownRefreshToken,  // expired, and its refresh token is not the stack's
    revokedSession,       // signed out elsewhere
    userGone,             // the account was deleted
};

class ShellFlowRefusedSession : public ShellFlow, public ::testing::WithParamInterface<Refusal>
{
protected:
    // Leaves a saved session in the configuration folder for the program to find when it starts.
    // Each case gets a user of its own, so withdrawing one session cannot disturb another.
    void rememberSession() override
    {
        const QString sessionFile = QDir(korvanConfigFolder()).filePath(u"auth_session.json"_s);
        const QString email = testing::uniqueEmail(u"refused"_s);
        const QString userId = m_admin->createUser(email, kPassword);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        supabase::Session saved;
        switch (GetParam()) {
        case Refusal::signedWithAnotherKey:
        case Refusal::unknownRefreshToken: {
            // An hour ahead, the access token still looks valid and is refused when it is used. A
            // minute in the past, it has to be renewed first, and then the refresh token is what
            // gets refused.
            const qint64 expiresAt = GetParam() == Refusal::signedWithAnotherKey ? now + 3600 : now - 60;
            saved.accessToken = tokenSignedElsewhere(userId, expiresAt);
            saved.refreshToken = u"refresh-token-of-another-stack"_s;
            saved.expiresAt = expiresAt;
            saved.user.id = userId;
            saved.user.email = email;
            break;
        }
        case Refusal::revokedSession:
        case Refusal::userGone: {
            // A second client signs in by itself, so the tokens are real ones. They are copied
            // into saved before the session is revoked or the user deleted, because signing out
            // would take them from that client.
            supabase::Client elsewhere(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
            saved = testing::runTask(elsewhere.auth().signInWithPassword(email, kPassword));
            if (GetParam() == Refusal::revokedSession)
                testing::runTask(elsewhere.auth().signOut());
            else
                deleteUser(userId);
            break;
        }
        }
        // Written last, so the file holds tokens that the backend already refuses and the program
        // meets the refusal at its first use of them.
        supabase::auth::saveSession(sessionFile, saved);
        m_sessionFile = sessionFile;
    }

    void deleteUser(const QString &userId) const
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_stack.url + u"/auth/v1/admin/users/"_s + userId));
        request.setRawHeader("apikey", m_stack.serviceKey);
        request.setRawHeader("Authorization", "Bearer " + m_stack.serviceKey);
        QNetworkReply *reply = network.deleteResource(request);
        // The request runs in the event loop, which waiting keeps turning. Going on at once could
        // save the session while the account still exists.
        testing::waitUntil([reply] { return reply->isFinished(); });
        // Dividing by 100 keeps the class of the status, so 200 and 204 both give 2. A request
        // without an answer has no status, which reads as 0 and fails.
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100, 2);
        reply->deleteLater();
    }

    QString m_sessionFile;
};

TEST_P(ShellFlowRefusedSession, SignsOutHereAndShowsSignInInsteadOfTheConnectionError)
{
    startApp();
    bool errorShown = false;
    // The error state could come and go before sign-in appears, and the final status would not
    // show it. The flag stays set once raised, so a brief connection error is noticed too.
    QObject::connect(&session(), &StateHolder::changed, m_app.get(),
                     [&] { errorShown = errorShown || session().state().status == SessionStatus::error; });
    ASSERT_TRUE(waitForLocation(u"/login"_s));
    EXPECT_FALSE(errorShown);
    EXPECT_EQ(session().state().status, SessionStatus::unauthenticated);
    // The session has to go from memory and from the file. If the file stayed, the next start
    // would load the refused session again.
    EXPECT_FALSE(sl().get<supabase::Client>()->auth().currentSession().has_value());
    EXPECT_FALSE(QFile::exists(m_sessionFile)) << "the refused session is still saved";
}

INSTANTIATE_TEST_SUITE_P(Refusals, ShellFlowRefusedSession,
                         ::testing::Values(Refusal::signedWithAnotherKey, Refusal::unknownRefreshToken,
                                           Refusal::revokedSession, Refusal::userGone),
                         [](const auto &testCase) {
                             switch (testCase.param) {
                             case Refusal::signedWithAnotherKey:
                                 return "SignedWithAnotherKey";
                             case Refusal::unknownRefreshToken:
                                 return "UnknownRefreshToken";
                             case Refusal::revokedSession:
                                 return "RevokedSession";
                             case Refusal::userGone:
                                 return "UserGone";
                             }
                             // Reached by none of the four values. C++ lets an enum hold others,
                             // and without this line such a value would leave the function without
                             // a result.
                             return "";
                         });

// A password link whose tokens were already used leaves set-password with a way back to sign-in.
TEST_F(ShellFlow, AUsedPasswordLinkOffersTheWayBackToSignIn)
{
    startApp();
    ASSERT_TRUE(waitForLocation(u"/login"_s));
    // The link has the form of a real recovery link, so it opens the page as usual. The failure
    // comes later, when its tokens are refused.
    m_inbox->receive(u"korvanapp://reset-password/#access_token=used&refresh_token=already-used&type=recovery"_s);
    ASSERT_TRUE(waitForLocation(u"/set-password"_s));
    auto *screen = widget<SetPasswordScreen>(u"setPasswordScreen"_s);
    ASSERT_NE(screen, nullptr);
    // The button stays hidden while the tokens are being tried, so its appearance marks the moment
    // the page has given up on them.
    ASSERT_TRUE(testing::waitUntil([screen] { return screen->backToSignInButton()->isVisibleTo(screen); }));
    EXPECT_FALSE(screen->isSessionReady());
    EXPECT_EQ(screen->backToSignInButton()->text(), u"Torna al login"_s);

    click(u"setPasswordButton"_s); // with both fields empty: the form's own rules answer first
    screen->passwordField()->setText(u"nuova-chiave-7"_s);
    screen->confirmField()->setText(u"nuova-chiave-7"_s);
    click(u"setPasswordButton"_s);
    // With two equal and long enough passwords the form's own rules are met, so the missing
    // session is the one reason left. The text replaces the answer to the empty fields.
    EXPECT_EQ(widget<QLabel>(u"setPasswordError"_s)->text(),
              u"Sincronizzazione di sicurezza fallita. Il link potrebbe essere scaduto."_s);

    click(u"backToSignInButton"_s);
    ASSERT_TRUE(waitForLocation(u"/login"_s));
    EXPECT_NE(widget(u"emailField"_s), nullptr);
}

// ---- The ticket form through its route -------------------------------------------------------------

TEST_F(ShellFlow, TheTicketFormOpensForTheActingMemberOrAStoredTicketAndSavesItsPrice)
{
    ASSERT_TRUE(signInToTheShell(u"ticketform"_s));
    // A copy, taken while the session is known to have a staff member, and used both for the route
    // and for the expected title.
    const StaffMemberModel me = *session().state().currentStaffMember;
    // A new ticket has no stored record that could name the operator, so the acting member travels
    // with the route as an extra. The id parameter holds the word new in place of an id.
    router().pushNamed(u"ticket-form"_s, {{u"id"_s, u"new"_s}}, {}, RouteExtra(NewRecordExtra{me}));
    ASSERT_TRUE(waitForLocation(u"/tickets/form/new"_s));
    auto *form = widget<TicketFormScreen>(u"ticketFormScreen"_s);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->appBar()->title(), u"Nuovo Ticket - Operatore: "_s + me.name);
    // The form was pushed on top of home, so its arrow uncovers home again.
    click(u"pageBackButton"_s);
    ASSERT_TRUE(waitForLocation(u"/"_s));

    const QString companyId = *session().state().company->id;
    const QString customerId = m_admin
                                   ->insert(u"customers"_s, {{u"company_id"_s, companyId},
                                                             {u"name"_s, u"Mario Rossi"_s},
                                                             {u"phone_number"_s, u"3330001111"_s}})
                                   .value(u"id"_s)
                                   .toString();
    const QString ticketId = m_admin
                                 ->insert(u"tickets"_s, {{u"company_id"_s, companyId},
                                                         {u"store_id"_s, *session().state().currentStore->id},
                                                         {u"customer_id"_s, customerId},
                                                         {u"request"_s, u"Schermo rotto"_s},
                                                         {u"reference_id"_s, u"TCK-PROVA"_s}})
                                 .value(u"id"_s)
                                 .toString();
    // No extra is passed this time. The form has just the id and must read the ticket itself.
    router().pushNamed(u"ticket-form"_s, {{u"id"_s, ticketId}});
    ASSERT_TRUE(waitForLocation(u"/tickets/form/"_s + ticketId));
    // Looked up again, because the form from the first half was closed and the old pointer must
    // not be used.
    form = widget<TicketFormScreen>(u"ticketFormScreen"_s);
    ASSERT_NE(form, nullptr);
    KorvanTextField *request = form->field(u"Difetto dichiarato o Richiesta del cliente"_s);
    // The stored text shows that the ticket has arrived. A price typed earlier could be
    // overwritten when the form fills its fields.
    ASSERT_TRUE(testing::waitUntil([request] { return request->text() == u"Schermo rotto"_s; }));
    EXPECT_TRUE(form->appBar()->title().startsWith(u"Modifica Ticket - Operatore: "_s));
    // Italian notation: the dot groups thousands and the comma starts the decimals, so this is
    // 1234.5. Read the other way round it would come out as a little over 1, which the check on
    // the stored row would catch.
    form->field(u"Preventivo Cliente (€)"_s)->setText(u"1.234,50"_s);
    click(u"ticketSave"_s);
    TicketSuccessSheet *sheet = nullptr;
    // The assignment inside the condition keeps the sheet that ended the wait, so it is not
    // searched for twice.
    ASSERT_TRUE(testing::waitUntil([&] { return (sheet = form->findChild<TicketSuccessSheet *>()) != nullptr; }));
    EXPECT_EQ(sheet->findChild<QLabel *>(u"ticketReference"_s)->text(), u"Rif: TCK-PROVA"_s);
    const QJsonArray rows = m_admin->select(u"tickets"_s, u"id"_s, ticketId);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value(u"customer_price"_s).toDouble(), 1234.5);
    // Closing the sheet closes the form beneath it as well, which is why home is expected and not
    // the ticket.
    sheet->tile(u"Chiudi"_s)->click();
    ASSERT_TRUE(waitForLocation(u"/"_s));
}

} // namespace
} // namespace korvan
