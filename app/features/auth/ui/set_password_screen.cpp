#include "features/auth/ui/set_password_screen.h"

#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "core/widgets/busy_indicator.h"
#include "core/widgets/centred_column.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/blocs/auth_cubit.h"

#include <supabase/client.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSubmitLabel = u"Conferma e Accedi"_s;

// The link's text is checked as it will be sent: trimmed, so a blank typed at either end can
// neither pass the length rule nor make the two fields differ.
std::optional<QString> newPasswordError(const QString &password)
{
    if (password.isEmpty())
        return u"Inserisci una password"_s;
    if (password.size() < 6)
        return u"La password deve avere almeno 6 caratteri"_s;
    return std::nullopt;
}

} // namespace

SetPasswordScreen::SetPasswordScreen(std::shared_ptr<supabase::Client> client, TakeLinkFragment takeFragment,
                                     GoHome goHome, QWidget *parent)
    : QWidget(parent), m_client(std::move(client)), m_takeFragment(std::move(takeFragment)), m_goHome(std::move(goHome))
{
    setObjectName(u"setPasswordScreen"_s);
    buildLayout();
    render();
    restoreSession();
}

void SetPasswordScreen::buildLayout()
{
    m_column = centredScrollingColumn(this);

    auto *column = new QVBoxLayout(m_column);
    column->addStretch();
    auto *title = new QLabel(u"KORVAN"_s, m_column);
    title->setStyleSheet(u"font-size: 32px; font-weight: bold;"_s);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *subtitle = new QLabel(u"Configura la tua chiave di accesso per iniziare a collaborare."_s, m_column);
    subtitle->setWordWrap(true);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);
    column->addSpacing(16);

    m_errorBox = new QLabel(m_column);
    m_errorBox->setObjectName(u"setPasswordError"_s);
    m_errorBox->setWordWrap(true);
    m_errorBox->setStyleSheet(u"background: #FFEBEE; color: #D32F2F; border-radius: 8px; padding: 12px;"_s);
    column->addWidget(m_errorBox);

    // The confirmation is compared with the new password as it will be sent.
    const QPointer<SetPasswordScreen> self = this;
    m_password = new KorvanTextField({.label = u"Nuova Password"_s,
                                      .prefixIcon = KorvanIcon::lock,
                                      .password = true,
                                      .validator = [](const QString &text) { return newPasswordError(text.trimmed()); }},
                                     m_column);
    m_password->setObjectName(u"newPasswordField"_s);
    m_confirm = new KorvanTextField({.label = u"Conferma Password"_s,
                                     .prefixIcon = KorvanIcon::lockReset,
                                     .password = true,
                                     .onSubmitted = [this](const QString &) { submit(); },
                                     .validator = [self](const QString &text) -> std::optional<QString> {
                                         if (self && text.trimmed() != self->m_password->text().trimmed())
                                             return u"Le password non coincidono"_s;
                                         return std::nullopt;
                                     }},
                                    m_column);
    m_confirm->setObjectName(u"confirmPasswordField"_s);
    // One eye shows or hides both fields.
    connect(m_password, &KorvanTextField::textHiddenChanged, m_confirm, &KorvanTextField::setTextHidden);
    connect(m_confirm, &KorvanTextField::textHiddenChanged, m_password, &KorvanTextField::setTextHidden);
    m_confirm->visibilityButton()->hide();
    column->addWidget(m_password);
    column->addWidget(m_confirm);
    column->addSpacing(12);
    m_submit = new QPushButton(kSubmitLabel, m_column);
    m_submit->setObjectName(u"setPasswordButton"_s);
    m_submit->setMinimumHeight(48);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    column->addWidget(m_submit);
    column->addStretch();
}

void SetPasswordScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    m_column->setFixedWidth(width > 600 ? 450 : std::max(0, width - 24));
}

void SetPasswordScreen::render()
{
    m_errorBox->setText(m_error.value_or(QString()));
    m_errorBox->setVisible(m_error.has_value());
    setButtonBusy(m_submit, kSubmitLabel, m_busy);
}

QCoro::Task<> SetPasswordScreen::restoreSession()
{
    const QPointer<SetPasswordScreen> self = this;
    const std::shared_ptr<supabase::Client> client = m_client;
    try {
        const std::optional<QString> fragment = m_takeFragment ? m_takeFragment() : std::nullopt;
        if (fragment && fragment->contains(u"access_token="_s)) {
            const QString refreshToken = QUrlQuery(*fragment).queryItemValue(u"refresh_token"_s, QUrl::FullyDecoded);
            if (!refreshToken.isEmpty()) {
                (void)co_await client->auth().setSession(refreshToken);
                if (!self)
                    co_return;
                m_sessionReady = true;
                m_error.reset();
                render();
                co_return;
            }
        }
        if (client->auth().currentSession())
            m_sessionReady = true;
    } catch (const std::exception &error) {
        // The tokens themselves never reach the log, only what went wrong.
        logLine(u"Errore ripristino manuale sessione: "_s + korvan::errorText(error));
    }
}

QCoro::Task<> SetPasswordScreen::submit()
{
    if (!validateFields({m_password, m_confirm}))
        co_return;
    if (!m_sessionReady) {
        m_error = u"Sincronizzazione di sicurezza fallita. Il link potrebbe essere scaduto."_s;
        render();
        co_return;
    }
    const QPointer<SetPasswordScreen> self = this;
    const std::shared_ptr<supabase::Client> client = m_client;
    m_busy = true;
    m_error.reset();
    render();
    std::optional<QString> failure;
    try {
        supabase::UserAttributes attributes;
        attributes.password = m_password->text().trimmed();
        (void)co_await client->auth().updateUser(attributes);
    } catch (const supabase::AuthException &refusal) {
        failure = authRefusalText(refusal);
    } catch (const std::exception &) {
        failure = u"Si è verificato un errore imprevisto. Riprova."_s;
    }
    if (!self)
        co_return;
    m_busy = false;
    m_error = failure;
    render();
    if (!failure) {
        SnackBar::show(this, u"Password impostata con successo! Benvenuto in KORVAN."_s, kSnackGreen);
        if (m_goHome)
            m_goHome();
    }
}

} // namespace korvan
