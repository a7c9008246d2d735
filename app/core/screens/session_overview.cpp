#include "core/screens/session_overview.h"

#include <QLabel>
#include <QVBoxLayout>

namespace korvan {

namespace {

QString headline(SessionStatus status)
{
    switch (status) {
    case SessionStatus::authenticated: return QStringLiteral("Sessione attiva");
    case SessionStatus::onboardingRequired: return QStringLiteral("Configurazione dell'account da completare");
    case SessionStatus::unauthenticated: return QStringLiteral("Accesso richiesto");
    case SessionStatus::initial:
    case SessionStatus::error: break;
    }
    return {};
}

QString line(const QString &label, const std::optional<QString> &value)
{
    return QStringLiteral("%1: %2").arg(label, value.value_or(QStringLiteral("—")));
}

} // namespace

SessionOverview::SessionOverview(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    m_title = new QLabel(this);
    QFont font = m_title->font();
    font.setPixelSize(22);
    font.setBold(true);
    m_title->setFont(font);
    m_title->setAlignment(Qt::AlignCenter);
    m_details = new QLabel(this);
    m_details->setAlignment(Qt::AlignCenter);
    // A long e-mail address must stay whole in the narrowest window: the label breaks after its name.
    m_details->setWordWrap(true);
    // Stretches rather than a centred layout: a centred layout sizes wrapped labels by their one-line
    // hint and cuts off their lines.
    column->addStretch();
    column->addWidget(m_title);
    column->addWidget(m_details);
    column->addStretch();
}

void SessionOverview::show(const SessionState &state)
{
    m_title->setText(headline(state.status));
    const auto name = [](const auto &record) { return record ? std::optional(record->name) : std::nullopt; };
    QStringList lines{
        line(QStringLiteral("Utente"), state.user ? std::optional(state.user->email) : std::nullopt),
        line(QStringLiteral("Azienda"), name(state.company)),
        line(QStringLiteral("Negozio"), name(state.currentStore)),
        line(QStringLiteral("Operatore"), name(state.currentStaffMember)),
    };
    m_details->setText(lines.join(QLatin1Char('\n')));
}

QString SessionOverview::text() const
{
    return m_title->text() + QLatin1Char('\n') + m_details->text();
}

} // namespace korvan
