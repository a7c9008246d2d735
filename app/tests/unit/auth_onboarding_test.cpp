#include "core/blocs/session/session_cubit.h"
#include "core/data/preferences_store.h"
#include "core/root/korvan_app.h"
#include "core/theme/korvan_theme.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/blocs/auth_cubit.h"
#include "features/auth/blocs/set_password_cubit.h"
#include "features/auth/ui/auth_screen.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/onboarding/blocs/onboarding_cubit.h"
#include "features/onboarding/data/session_repositories.h"
#include "features/onboarding/ui/onboarding_forms.h"
#include "features/onboarding/ui/onboarding_screen.h"
#include "l10n/app_localizations.h"

#include "canned_http_server.h"
#include "holder_test_support.h"
#include "requests_in_flight.h"
#include "stack_testing.h"

#include <supabase/client.h>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// A backend that cannot be reached: every request fails before an answer.
std::shared_ptr<supabase::Client> unreachableClient()
{
    return std::make_shared<supabase::Client>(QUrl(u"http://127.0.0.1:1"_s), u"key"_s);
}

class AuthCubitTest : public ::testing::Test
{
protected:
    AuthCubitTest()
    {
        m_cubit = std::make_shared<AuthCubit>(m_client, std::make_shared<StaffRepository>(m_client),
                                              [this] { ++m_sessionStarts; });
        QObject::connect(m_cubit.get(), &StateHolder::changed, m_cubit.get(),
                         [this] { m_states.push_back(m_cubit->state()); });
    }

    const std::shared_ptr<supabase::Client> m_client = unreachableClient();
    std::shared_ptr<AuthCubit> m_cubit;
    std::vector<AuthState> m_states;
    int m_sessionStarts = 0;
};

TEST_F(AuthCubitTest, AnUnreachableBackendIsAnUnexpectedErrorAndTheModeStays)
{
    m_cubit->toggleMode();
    EXPECT_FALSE(testing::runTask(m_cubit->submitAuth(u"a@b.it"_s, u"secret1"_s)));
    ASSERT_EQ(m_states.size(), 3u);
    EXPECT_EQ(m_states[1].status, AuthStatus::loading);
    EXPECT_EQ(m_states[2].status, AuthStatus::failure);
    EXPECT_FALSE(m_states[2].isLoginMode);
    EXPECT_EQ(m_states[2].errorMessage,
              u"Errore imprevisto: Impossibile raggiungere il server di KORVAN. Controlla la connessione."_s);
    EXPECT_EQ(m_sessionStarts, 0);

    // The same failure again is shown again: the loading state in between cleared the message.
    EXPECT_FALSE(testing::runTask(m_cubit->submitAuth(u"a@b.it"_s, u"secret1"_s)));
    EXPECT_EQ(m_states.size(), 5u);
    EXPECT_FALSE(m_states[3].errorMessage.has_value());

    // Switching the mode clears the error without a message of its own.
    m_cubit->toggleMode();
    EXPECT_TRUE(m_cubit->state().isLoginMode);
    EXPECT_FALSE(m_cubit->state().errorMessage.has_value());
    EXPECT_EQ(m_cubit->state().status, AuthStatus::failure);
}

// The backend outlives the holder here, so both requests come back after it is gone.
TEST_F(AuthCubitTest, AHolderGoneBeforeTheAnswerIsLeftAlone)
{
    QCoro::Task<bool> signIn = m_cubit->submitAuth(u"a@b.it"_s, u"secret1"_s);
    QCoro::Task<> reset = m_cubit->requestPasswordReset(u"a@b.it"_s);
    m_cubit.reset();
    EXPECT_THROW(testing::runTask(std::move(signIn)), HolderGone);
    EXPECT_THROW(testing::runTask(std::move(reset)), HolderGone);
    EXPECT_EQ(m_states.size(), 1u); // only the loading state, emitted before the wait
}

TEST_F(AuthCubitTest, TheScreenShowsTheFailureAndKeepsWhatWasTyped)
{
    QWidget window;
    installAppLocalizations(window);
    auto *screen = new AuthScreen(m_cubit, &window);
    window.resize(900, 700);
    window.show();
    screen->emailField()->setText(u" mario@negozio.it "_s);
    screen->passwordField()->setText(u"segreta-1"_s);
    screen->findChild<QPushButton *>(u"submitButton"_s)->click();
    ASSERT_TRUE(testing::waitUntil([&window] { return SnackBar::current(&window) != nullptr; }));
    EXPECT_EQ(SnackBar::current(&window)->text(),
              u"Errore imprevisto: Impossibile raggiungere il server di KORVAN. Controlla la connessione."_s);
    EXPECT_EQ(screen->emailField()->text(), u" mario@negozio.it "_s);
    EXPECT_EQ(screen->passwordField()->text(), u"segreta-1"_s);
    EXPECT_TRUE(screen->findChild<QPushButton *>(u"submitButton"_s)->isEnabled());
}

// At the program's narrowest width the sign-in and the sign-up columns fit: nothing scrolls sideways.
TEST_F(AuthCubitTest, TheScreenFitsTheNarrowestWindowInBothModes)
{
    QWidget window;
    installAppLocalizations(window);
    applyKorvanTheme(window, korvanLightTheme());
    auto *screen = new AuthScreen(m_cubit, &window);
    (new QVBoxLayout(&window))->addWidget(screen);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    window.resize(KorvanApp::kNarrowestWidth, 720);
    window.show();
    auto *scroll = screen->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    for (const bool signIn : {true, false}) {
        if (m_cubit->state().isLoginMode != signIn)
            m_cubit->toggleMode();
        QCoreApplication::processEvents();
        EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width()) << signIn;
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << signIn;
    }
}

TEST_F(AuthCubitTest, AResetWithoutAnAddressAsksForItOnce)
{
    testing::runTask(m_cubit->requestPasswordReset(QString()));
    ASSERT_EQ(m_states.size(), 1u);
    EXPECT_EQ(m_states[0].errorMessage, u"Devi inserire l'indirizzo email"_s);
    testing::runTask(m_cubit->requestPasswordReset(QString()));
    EXPECT_EQ(m_states.size(), 1u); // equal to the current state: not emitted

    testing::runTask(m_cubit->requestPasswordReset(u"a@b.it"_s));
    ASSERT_EQ(m_states.size(), 2u);
    EXPECT_EQ(m_states[1].status, AuthStatus::failure);
    // The repository's sentence is the message itself, as the user reads it.
    EXPECT_TRUE(m_states[1].errorMessage->startsWith(u"Errore nell'invio del link: "_s))
        << m_states[1].errorMessage->toStdString();
}

TEST(SetPasswordCubitTest, WithoutALinkOrASessionOnlyTheSynchronisationErrorComes)
{
    int taken = 0;
    SetPasswordCubit cubit(unreachableClient(), [&taken] {
        ++taken;
        return std::optional<QString>(u"type=recovery"_s); // no tokens in it
    });
    EXPECT_FALSE(cubit.state().linkUnusable); // not before the restore has had its say
    testing::runTask(cubit.restoreSession());
    EXPECT_EQ(taken, 1);
    EXPECT_FALSE(cubit.state().sessionReady);
    EXPECT_TRUE(cubit.state().linkUnusable);
    testing::runTask(cubit.setPassword(u"abcdef"_s));
    EXPECT_EQ(cubit.state().error, u"Sincronizzazione di sicurezza fallita. Il link potrebbe essere scaduto."_s);
    EXPECT_FALSE(cubit.state().busy);
    EXPECT_EQ(cubit.state().passwordsSet, 0);
}

// The server cannot be asked to take the link's token: the page has nothing to offer but the way back.
TEST(SetPasswordCubitTest, ALinkWhoseTokenCannotBeExchangedIsUnusable)
{
    SetPasswordCubit cubit(unreachableClient(),
                           [] { return std::optional<QString>(u"access_token=a&refresh_token=r&type=recovery"_s); });
    testing::runTask(cubit.restoreSession());
    EXPECT_FALSE(cubit.state().sessionReady);
    EXPECT_TRUE(cubit.state().linkUnusable);
}

TEST(AuthRefusalTextTest, KnownRefusalsInItalianOthersAsTheyCome)
{
    const std::vector<std::tuple<QString, QString, QString>> cases{
        {u"invalid_credentials"_s, u"Invalid login credentials"_s, u"Email o password non corretti."_s},
        {u"weak_password"_s, u"Password should be at least 6 characters."_s,
         u"La password deve avere almeno 6 caratteri."_s},
        {u"user_already_exists"_s, u"User already registered"_s, u"Esiste già un account con questa email."_s},
        {u"validation_failed"_s, u"missing email or phone"_s, u"Inserisci l'indirizzo email."_s},
        {u"validation_failed"_s, u"Unable to validate email address: invalid format"_s,
         u"Indirizzo email non valido."_s},
        {u"validation_failed"_s, u"Signup requires a valid password"_s, u"Inserisci una password."_s},
        {u"validation_failed"_s, u"Password cannot be longer than 72 characters"_s,
         u"La password è troppo lunga: al massimo 72 caratteri (le lettere accentate e i simboli contano di più)."_s},
        {u"over_email_send_rate_limit"_s, u"rate"_s, u"Troppi tentativi: riprova tra qualche minuto."_s},
        {u"over_request_rate_limit"_s, u"Request rate limit reached"_s,
         u"Troppi tentativi: riprova tra qualche minuto."_s},
        {u"something_new"_s, u"Something new"_s, u"Something new"_s},
    };
    for (const auto &[code, message, expected] : cases)
        EXPECT_EQ(authRefusalText(supabase::AuthException(message, code, 400)), expected) << code.toStdString();
    // A throttling proxy in front of the backend may answer 429 without a code of its own.
    EXPECT_EQ(authRefusalText(supabase::AuthException(u"Too Many Requests"_s, QString(), 429)),
              u"Troppi tentativi: riprova tra qualche minuto."_s);
}

TEST(AuthStateTest, CopiesKeepStatusAndModeButNotTheMessages)
{
    const AuthState failed{
        .status = AuthStatus::failure, .isLoginMode = false, .errorMessage = u"x"_s, .infoMessage = AppMessage(u"k"_s)};
    const AuthState copy = failed.copyWith({});
    EXPECT_EQ(copy.status, AuthStatus::failure);
    EXPECT_FALSE(copy.isLoginMode);
    EXPECT_FALSE(copy.errorMessage.has_value());
    EXPECT_FALSE(copy.infoMessage.has_value());
}

TEST(OnboardingTest, PagesFollowTheSteps)
{
    EXPECT_EQ(onboardingPageOf(OnboardingStep::company), 0);
    EXPECT_EQ(onboardingPageOf(OnboardingStep::store), 1);
    EXPECT_EQ(onboardingPageOf(OnboardingStep::staff), 2);
    EXPECT_EQ(onboardingPageOf(OnboardingStep::completed), 0);
    EXPECT_EQ(onboardingPageOf(OnboardingStep::none), 0);
    const OnboardingState failed{
        .step = OnboardingStep::store, .isLoading = true, .error = u"e"_s, .companyId = u"c"_s};
    const OnboardingState next = failed.copyWith({});
    EXPECT_FALSE(next.isLoading);
    EXPECT_FALSE(next.error.has_value());
    EXPECT_EQ(next.companyId, u"c"_s);
    EXPECT_EQ(next.step, OnboardingStep::store);
}

TEST(OnboardingTest, TheCompanyRecordHasOnlyNameAndOwner)
{
    const CompanyModel company = onboardingCompany(u"Telefonia Rossi"_s, u"u1"_s);
    EXPECT_FALSE(company.id.has_value());
    EXPECT_EQ(company.userId, u"u1"_s);
    EXPECT_TRUE(company.address.isEmpty() && company.vatId.isEmpty() && company.sdi.isEmpty());
    EXPECT_FALSE(company.phone.has_value());
    EXPECT_FALSE(company.email.has_value());
    EXPECT_EQ(company.labelFormat, LabelFormat::none);
}

TEST(OnboardingTest, WithoutACompanyTheStoreAndProfileSavesDoNothing)
{
    QTemporaryDir dir;
    const auto client = unreachableClient();
    auto repository = SessionRepositories::over(client, [] { return std::optional<QString>(); });
    auto session = std::make_shared<SessionCubit>(
        client, repository.loads(), std::make_shared<PreferencesStore>(dir.filePath(u"preferences.json"_s)));
    OnboardingCubit cubit(session, repository);
    int emitted = 0;
    QObject::connect(&cubit, &StateHolder::changed, &cubit, [&emitted] { ++emitted; });
    testing::runTask(cubit.saveStore(StoreModel{}));
    testing::runTask(cubit.saveStaff(StaffMemberModel{}));
    EXPECT_EQ(emitted, 0);
    EXPECT_FALSE(cubit.state().isLoading);
}

struct LocalityCase
{
    int formWidth;
    StoreOnboardingForm::LocalityLayout expected;
};

// CAP, Comune and Prov. share one row on a wide form, two on a narrow one and stack on the narrowest;
// in every arrangement each is wide enough to read and fields side by side start at the same height.
TEST(OnboardingTest, TheStoreLocalityFieldsRearrangeWithTheWidthAndStayReadable)
{
    using Layout = StoreOnboardingForm::LocalityLayout;
    QTemporaryDir dir;
    const auto client = unreachableClient();
    auto repository = SessionRepositories::over(client, [] { return std::optional<QString>(); });
    auto session = std::make_shared<SessionCubit>(
        client, repository.loads(), std::make_shared<PreferencesStore>(dir.filePath(u"preferences.json"_s)));
    StoreOnboardingForm form(std::make_shared<OnboardingCubit>(session, repository));
    form.show();
    const auto field = [&form](const char *name) { return form.findChild<KorvanTextField *>(QLatin1String(name)); };
    // 64 of each width are the form's margins.
    for (const LocalityCase &c :
         {LocalityCase{1200, Layout::oneRow}, LocalityCase{664, Layout::oneRow}, LocalityCase{663, Layout::twoRows},
          LocalityCase{324, Layout::twoRows}, LocalityCase{323, Layout::stacked}, LocalityCase{240, Layout::stacked}}) {
        form.resize(c.formWidth, 900);
        QCoreApplication::processEvents();
        const std::string at = "at " + std::to_string(c.formWidth);
        EXPECT_EQ(form.localityLayout(), c.expected) << at;
        KorvanTextField *zip = field("storeZipField");
        KorvanTextField *city = field("storeCityField");
        KorvanTextField *province = field("storeProvinceField");
        for (const KorvanTextField *f : {zip, city, province})
            EXPECT_GE(f->width(), 90) << at;
        switch (c.expected) {
        case Layout::oneRow:
            EXPECT_EQ(city->y(), zip->y()) << at;
            EXPECT_EQ(province->y(), zip->y()) << at;
            break;
        case Layout::twoRows:
            EXPECT_LT(city->y(), zip->y()) << at;
            EXPECT_EQ(province->y(), zip->y()) << at;
            break;
        case Layout::stacked:
            EXPECT_LT(city->y(), zip->y()) << at;
            EXPECT_LT(zip->y(), province->y()) << at;
            break;
        }
    }
}

// The onboarding page over the backend the client reaches, in an 800 by 700 window of its own.
struct OnboardingPage
{
    explicit OnboardingPage(const std::shared_ptr<supabase::Client> &client)
        : repository(SessionRepositories::over(client, [] { return std::optional<QString>(); })),
          session(std::make_shared<SessionCubit>(
              client, repository.loads(), std::make_shared<PreferencesStore>(dir.filePath(u"preferences.json"_s)))),
          screen(std::make_shared<OnboardingCubit>(session, repository))
    {
        screen.resize(800, 700);
        screen.show();
    }

    QTemporaryDir dir;
    SessionRepositories repository;
    std::shared_ptr<SessionCubit> session;
    OnboardingScreen screen;
};

// The grey layer over a save stops the keyboard as well as the pointer: Enter in the field while the company
// is on its way sends the form no second time, and once the save has failed the field has the keyboard again.
TEST(OnboardingTest, EnterDuringASaveSendsTheFormOnce)
{
    testing::CannedHttpServer backend({.body = "[]"});
    backend.hold();
    OnboardingPage page(std::make_shared<supabase::Client>(backend.url(), u"key"_s));
    OnboardingScreen &screen = page.screen;
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    // Each submission reads whether the user has a company already, then writes one.
    const auto requests = [&backend](const char *method) {
        const QByteArray start = QByteArray(method) + " /rest/v1/companies";
        return std::count_if(backend.requests().begin(), backend.requests().end(),
                             [&start](const auto &request) { return request.line.startsWith(start); });
    };
    QWidget *name = screen.findChild<KorvanTextField *>(u"companyNameField"_s)->editor();
    name->setFocus();
    QTest::keyClicks(name, u"Telefonia Rossi"_s);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(testing::settle([&] { return requests("GET") == 1; }));
    EXPECT_TRUE(screen.isLoadingLayerShown());
    QTest::keyClick(name, Qt::Key_Return);
    testing::letAnswersArrive();

    // No company yet, and the write fails.
    backend.letGo();
    backend.setReply({.status = 500, .body = R"({"message":"guasto"})"});
    ASSERT_TRUE(testing::settle([&] { return !screen.isLoadingLayerShown(); }));
    testing::letAnswersArrive();
    EXPECT_EQ(requests("POST"), 1);
    EXPECT_TRUE(name->hasFocus());
}

// Signing out ends onboarding at any moment: while the company is on its way the grey layer covers the forms,
// not the sign-out, which still takes the click and ends the session.
TEST(OnboardingTest, TheSignOutStaysInReachWhileASaveRuns)
{
    testing::CannedHttpServer backend(
        {.body = R"({"access_token":"a","refresh_token":"r","expires_in":3600,"user":{"id":"u1","email":"t@x.it"}})"});
    const auto client = std::make_shared<supabase::Client>(backend.url(), u"key"_s);
    (void)testing::runTask(client->auth().signInWithPassword(u"t@x.it"_s, u"segreta"_s));
    backend.setReply({.body = "[]"});
    backend.hold();
    OnboardingPage page(client);
    OnboardingScreen &screen = page.screen;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    screen.findChild<KorvanTextField *>(u"companyNameField"_s)->setText(u"Telefonia Rossi"_s);
    screen.findChild<QPushButton *>(u"saveCompanyButton"_s)->click();
    ASSERT_TRUE(testing::settle([&] { return screen.isLoadingLayerShown(); }));

    auto *signOut = screen.findChild<QToolButton *>(u"onboardingSignOut"_s);
    ASSERT_NE(signOut, nullptr);
    EXPECT_TRUE(signOut->isEnabled());
    EXPECT_EQ(screen.childAt(signOut->mapTo(&screen, signOut->rect().center())), signOut)
        << "the grey layer lies over the sign-out";
    QTest::mouseClick(signOut, Qt::LeftButton);
    const auto loggedOut = [&backend] {
        return std::any_of(backend.requests().begin(), backend.requests().end(),
                           [](const auto &request) { return request.line.startsWith("POST /auth/v1/logout"); });
    };
    ASSERT_TRUE(testing::settle(loggedOut));
    backend.letGo();
    EXPECT_TRUE(testing::settle([&] { return !client->auth().currentSession(); }));
    // The reads the sign-out left on their way end before the page goes, as a program that goes on would see.
    EXPECT_TRUE(testing::waitForRequestsToEnd(*client));
}

} // namespace
} // namespace korvan
