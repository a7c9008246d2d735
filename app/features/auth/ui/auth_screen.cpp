/*
 * Draws one form for both signing in and signing up and keeps it in step with a shared cubit. The
 * widgets are built once; whatever depends on the mode or on a running request is filled in from
 * the cubit's state on each render. Clicks and Enter call the cubit, whose changed signal leads
 * back here: new messages are compared with the state shown last and raised as snack bars, then
 * the form is rendered again.
 */
#include "features/auth/ui/auth_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/centred_column.h"
#include "core/widgets/korvan_logo_auto.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/blocs/auth_cubit.h"
#include "l10n/app_localizations.h"

#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// The shown state is copied from m_cubit and not from the parameter, which has been moved from by
// then; this relies on m_cubit being declared first. A message already in the state at this point
// counts as shown and raises no snack bar.
AuthScreen::AuthScreen(std::shared_ptr<AuthCubit> cubit, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_shown(m_cubit->state())
{
    setObjectName(u"authScreen"_s);
    // The layout must come before the first render, which writes to the widgets through their
    // pointers.
    buildLayout();
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { onStateChanged(); });
    render();
}

void AuthScreen::buildLayout()
{
    QWidget *page = centredScrollingColumn(this);
    auto *column = new QVBoxLayout(page);

    const AppTexts &texts = l10n(this).texts();
    column->addStretch();
    column->addWidget(new KorvanLogoAuto(80, page), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    m_title = new PlainLabel(page);
    m_title->setObjectName(u"authTitle"_s);
    m_title->setStyleSheet(u"font-size: 26px; font-weight: bold;"_s);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    m_subtitle = new PlainLabel(page);
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);
    // 380 wide when the window has room, narrower when it has not.
    column->addSpacerItem(new QSpacerItem(380, 24, QSizePolicy::Preferred, QSizePolicy::Fixed));

    m_email = new KorvanTextField({.label = texts.authEmailLabel,
                                   .prefixIcon = KorvanIcon::email,
                                   .keyboardType = KeyboardType::emailAddress,
                                   .autofillHints = {u"email"_s, u"username"_s}},
                                  page);
    m_email->setObjectName(u"emailField"_s);
    column->addWidget(m_email);
    // Enter submits even while a request runs; the holder's result decides what is shown.
    m_password = new KorvanTextField({.label = texts.authPasswordLabel,
                                      .prefixIcon = KorvanIcon::lock,
                                      .password = true,
                                      .onSubmitted = [this](const QString &) { submit(); },
                                      .autofillHints = {u"password"_s}},
                                     page);
    m_password->setObjectName(u"passwordField"_s);
    column->addWidget(m_password);

    // The same reset request is offered twice, here under the password and again at the foot of
    // the page; render shows both in login mode and hides both in sign-up mode.
    m_forgotTop = new QPushButton(texts.authForgotPassword, page);
    m_forgotTop->setObjectName(u"forgotPasswordTop"_s);
    m_forgotTop->setFlat(true);
    connect(m_forgotTop, &QPushButton::clicked, this, [this] { requestReset(); });
    column->addWidget(m_forgotTop, 0, Qt::AlignRight);

    m_submit = new QPushButton(page);
    m_submit->setObjectName(u"submitButton"_s);
    m_submit->setMinimumHeight(48);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    column->addWidget(m_submit);

    m_toggle = new QPushButton(page);
    m_toggle->setObjectName(u"toggleModeButton"_s);
    m_toggle->setFlat(true);
    // A push button cannot mix styles in its label, so the accented word is drawn by a label inside it.
    auto *toggleRow = new QHBoxLayout(m_toggle);
    toggleRow->setContentsMargins(8, 0, 8, 0);
    m_toggleLabel = new MarkupLabel(m_toggle);
    // The label covers part of the button, so it is taken out of mouse handling and a click on its
    // words lands on the button.
    m_toggleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    toggleRow->addWidget(m_toggleLabel, 0, Qt::AlignCenter);
    connect(m_toggle, &QPushButton::clicked, this, [this] { m_cubit->toggleMode(); });
    column->addWidget(m_toggle, 0, Qt::AlignHCenter);
    // With the stretch at the top, this one centres the form in the spare height and pushes the
    // button that follows to the bottom edge.
    column->addStretch();

    m_forgotBottom = new QPushButton(texts.authForgotPassword, page);
    m_forgotBottom->setObjectName(u"forgotPasswordBottom"_s);
    m_forgotBottom->setFlat(true);
    connect(m_forgotBottom, &QPushButton::clicked, this, [this] { requestReset(); });
    column->addWidget(m_forgotBottom, 0, Qt::AlignHCenter);
}

// Sets every text that differs between the modes from the current state alone, so it can run after
// any change, in any order and as often as needed.
void AuthScreen::render()
{
    const AuthState &state = m_cubit->state();
    const AppTexts &texts = l10n(this).texts();
    const bool login = state.isLoginMode;
    const bool loading = state.status == AuthStatus::loading;
    m_title->setText(login ? texts.authLoginTitle : texts.authRegisterTitle);
    m_subtitle->setText(login ? texts.authLoginSubtitle : texts.authRegisterSubtitle);
    m_forgotTop->setVisible(login);
    m_forgotTop->setEnabled(!loading);
    m_forgotBottom->setVisible(login);
    setButtonBusy(m_submit, login ? texts.authLoginButton : texts.authRegisterButton, loading);
    const QString accent = KorvanThemeContext::of(this).accent().name();
    // The label reads its text as markup, so the translations are escaped: a "<" or "&" in one
    // would otherwise be parsed. The three values go in with one arg call, which replaces all
    // places in a single pass, so a "%2" inside a translation stays as it is. In login mode the
    // line is authNoAccount followed by authRegisterButton in bold.
    m_toggleLabel->setText(u"%1 <b><span style='color:%2'>%3</span></b>"_s.arg(
        (login ? texts.authNoAccount : texts.authHaveAccount).toHtmlEscaped(), accent.toHtmlEscaped(),
        (login ? texts.authRegisterButton : texts.authLoginButton).toHtmlEscaped()));
    m_toggle->setAccessibleName(m_toggleLabel->text());
    // The accented word is bold, wider than the plain measure of the text.
    m_toggle->setMinimumSize(m_toggleLabel->sizeHint() + QSize(56, 12));
    m_toggle->setEnabled(!loading);
}

void AuthScreen::onStateChanged()
{
    const AuthState &state = m_cubit->state();
    // A message is raised only when it is set and differs from the one shown last, so a change of
    // status alone does not repeat it. The same text appears again once a state without it, or
    // with another, has come between.
    if (state.errorMessage != m_shown.errorMessage && state.errorMessage)
        SnackBar::show(this, *state.errorMessage, kSnackRed);
    if (state.infoMessage != m_shown.infoMessage && state.infoMessage)
        SnackBar::show(this, state.infoMessage->translatedMessage(this), kSnackBlue);
    // Recorded after both comparisons, which need the previous state.
    m_shown = state;
    render();
}

// Serves the button and Enter in the password field, in both modes, since the cubit holds the mode
// itself. Blanks around the password are dropped here just as the set-password screen drops them,
// so a password chosen there matches when typed here.
void AuthScreen::submit()
{
    // There may be no focused child, hence the check.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // A desktop has no autofill context to finish, so the result needs no answer here.
    launch(m_cubit->submitAuth(m_email->text().trimmed(), m_password->text().trimmed()));
}

// Uses the email field alone; whatever stands in the password field plays no part.
void AuthScreen::requestReset()
{
    launch(m_cubit->requestPasswordReset(m_email->text().trimmed()));
}

} // namespace korvan
