/*
 * Lets the user choose a password, checks it locally and hands it to the cubit. Both fields must
 * pass their validators before anything is sent, and each works on the trimmed text, the same text
 * that is submitted. Cubit changes come back through the changed signal, which redraws the error
 * box and buttons. A changed passwordsSet count then marks success: the screen shows a message and
 * calls the callback that leads home.
 */
#include "features/auth/ui/set_password_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/centred_column.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the layout and by render, which hands the label to setButtonBusy each time.
const QString kSubmitLabel = u"Conferma e Accedi"_s;

// The password is checked as it will be sent: trimmed, so a blank typed at either end can
// neither pass the length rule nor make the two fields differ.
std::optional<QString> newPasswordError(const QString &password)
{
    // Tested before the length so that an empty field gets its own message. The caller trims
    // first, so a field of blanks alone ends up here too.
    if (password.isEmpty())
        return u"Inserisci una password"_s;
    // Five characters fail and six pass. QString counts UTF-16 units, so a character outside the
    // basic plane, such as an emoji, counts as two.
    if (password.size() < 6)
        return u"La password deve avere almeno 6 caratteri"_s;
    return std::nullopt;
}

} // namespace

// The count is taken from the cubit as it stands, so passwords set before this screen opened do
// not make it leave at once.
SetPasswordScreen::SetPasswordScreen(std::shared_ptr<SetPasswordCubit> cubit, GoHome goHome, GoToSignIn goToSignIn,
                                     QWidget *parent)
    : QWidget(parent),
      m_cubit(std::move(cubit)),
      m_goHome(std::move(goHome)),
      m_goToSignIn(std::move(goToSignIn)),
      m_passwordsSet(m_cubit->state().passwordsSet)
{
    setObjectName(u"setPasswordScreen"_s);
    buildLayout();
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { onStateChanged(); });
    render();
}

void SetPasswordScreen::buildLayout()
{
    // Kept as a member because resizeEvent sets its width.
    m_column = centredScrollingColumn(this);

    auto *column = new QVBoxLayout(m_column);
    column->addStretch();
    auto *title = new PlainLabel(u"KORVAN"_s, m_column);
    title->setStyleSheet(u"font-size: 32px; font-weight: bold;"_s);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *subtitle = new PlainLabel(u"Configura la tua chiave di accesso per iniziare a collaborare."_s, m_column);
    subtitle->setWordWrap(true);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);
    column->addSpacing(16);

    m_errorBox = new PlainLabel(m_column);
    m_errorBox->setObjectName(u"setPasswordError"_s);
    m_errorBox->setWordWrap(true);
    const QColor error = KorvanThemeContext::of(this).theme().scheme.error;
    QColor tint = error;
    tint.setAlphaF(0.1f);
    // HexArgb keeps the alpha in the colour's name; the plain name has no alpha, and the tint
    // would become the solid error colour, the same as the text on it.
    m_errorBox->setStyleSheet(u"background: %1; color: %2; border-radius: 8px; padding: 12px;"_s.arg(
        tint.name(QColor::HexArgb), error.name()));
    column->addWidget(m_errorBox);

    // The confirmation is compared with the new password as it will be sent.
    m_password =
        new KorvanTextField({.label = u"Nuova Password"_s,
                             .prefixIcon = KorvanIcon::lock,
                             .password = true,
                             .validator = [](const QString &text) { return newPasswordError(text.trimmed()); }},
                            m_column);
    m_password->setObjectName(u"newPasswordField"_s);
    m_confirm = new KorvanTextField({.label = u"Conferma Password"_s,
                                     .prefixIcon = KorvanIcon::lockReset,
                                     .password = true,
                                     .onSubmitted = [this](const QString &) { submit(); },
                                     .validator = [this](const QString &text) -> std::optional<QString> {
                                         if (text.trimmed() != m_password->text().trimmed())
                                             return u"Le password non coincidono"_s;
                                         return std::nullopt;
                                     }},
                                    m_column);
    m_confirm->setObjectName(u"confirmPasswordField"_s);
    // One eye shows or hides both fields.
    connect(m_password, &KorvanTextField::textHiddenChanged, m_confirm, &KorvanTextField::setTextHidden);
    connect(m_confirm, &KorvanTextField::textHiddenChanged, m_password, &KorvanTextField::setTextHidden);
    // The two connections above carry the hidden state both ways, so the button left on the first
    // field serves both.
    m_confirm->visibilityButton()->hide();
    column->addWidget(m_password);
    column->addWidget(m_confirm);
    column->addSpacing(12);
    m_submit = new QPushButton(kSubmitLabel, m_column);
    m_submit->setObjectName(u"setPasswordButton"_s);
    m_submit->setMinimumHeight(48);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    column->addWidget(m_submit);
    // A used or expired link leaves no session to set a password on: the way out is a new sign-in
    // (or a new link asked for from there).
    m_backToSignIn = new QPushButton(kBackToSignInLabel, m_column);
    m_backToSignIn->setObjectName(u"backToSignInButton"_s);
    m_backToSignIn->setFlat(true);
    connect(m_backToSignIn, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (m_goToSignIn)
            m_goToSignIn();
    });
    column->addWidget(m_backToSignIn, 0, Qt::AlignHCenter);
    column->addStretch();
}

// Fits the column to the new width: above 600 it is fixed at 450, otherwise it takes the width
// less 24. A width of 800 gives 450, 400 gives 376, and anything under 24 gives 0 because a
// negative width is not valid.
void SetPasswordScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    m_column->setFixedWidth(width > 600 ? 450 : std::max(0, width - 24));
}

void SetPasswordScreen::render()
{
    const SetPasswordState &state = m_cubit->state();
    m_errorBox->setText(state.error.value_or(QString()));
    m_errorBox->setVisible(state.error.has_value());
    setButtonBusy(m_submit, kSubmitLabel, state.busy);
    // The way back is offered only when the link failed and there is no session; with a session
    // the user can still set the password here.
    m_backToSignIn->setVisible(state.linkUnusable && !state.sessionReady);
}

// Redraws on each change but announces success and leaves only when the count differs from the one
// remembered, for example going from 0 to 1.
void SetPasswordScreen::onStateChanged()
{
    render();
    if (m_cubit->state().passwordsSet == m_passwordsSet)
        return;
    // Remembered before the message and the callback, so that a further state change during either
    // is not taken for another success.
    m_passwordsSet = m_cubit->state().passwordsSet;
    SnackBar::show(this, u"Password impostata con successo! Benvenuto in KORVAN."_s, kSnackGreen);
    if (m_goHome)
        m_goHome();
}

void SetPasswordScreen::submit()
{
    // If either field fails nothing is sent. What is sent is trimmed just as the validators
    // trimmed it.
    if (validateFields({m_password, m_confirm}))
        launch(m_cubit->setPassword(m_password->text().trimmed()));
}

} // namespace korvan
