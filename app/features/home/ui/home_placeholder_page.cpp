#include "features/home/ui/home_placeholder_page.h"

#include "core/blocs/session/session_cubit.h"
#include "core/routes/app_router.h"
#include "core/screens/session_overview.h"
#include "core/theme/korvan_theme.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvan {

HomePlaceholderPage::HomePlaceholderPage(AppRouter &router, QWidget *parent) : QWidget(parent), m_router(router)
{
    setObjectName(QStringLiteral("homePage"));
    setProperty(kKorvanRoleProperty, kRolePage);
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    m_overview = new SessionOverview(this);
    column->addWidget(m_overview);
    // The menu does not list the master-data hub: until the dashboard has its own way there, this is it.
    auto *masterData = new QPushButton(QStringLiteral("Anagrafiche"), this);
    masterData->setObjectName(QStringLiteral("openMasterDataButton"));
    masterData->setMinimumHeight(40);
    connect(masterData, &QPushButton::clicked, this, [this] { m_router.goNamed(QStringLiteral("master-data")); });
    column->addWidget(masterData, 0, Qt::AlignHCenter);
    connect(m_router.session().get(), &StateHolder::changed, this, [this] { render(); });
    render();
}

void HomePlaceholderPage::render()
{
    m_overview->show(m_router.session()->state());
}

void HomePlaceholderPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_router.session()->state().status != SessionStatus::authenticated || !m_router.pendingLocation())
        return;
    // After the page is on screen, so that the asked page lands on top of it.
    QTimer::singleShot(0, this, [this] {
        if (const std::optional<QString> location = m_router.takePendingLocation())
            m_router.push(*location);
    });
}

} // namespace korvan
