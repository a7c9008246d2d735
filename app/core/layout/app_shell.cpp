/*
 * Builds the frame once, then switches it between two shapes by width: a side menu with a divider,
 * or an app bar with a drawer laid over the pages. Resize events lead to applyWidth(), which
 * replaces the menu only when the width crosses the threshold. The path from showPage() is kept,
 * so a menu built after such a switch starts on the right entry. Scrim and drawer belong to no
 * layout, so their geometry is set by hand on resizing and again on opening.
 */
#include "core/layout/app_shell.h"

#include "core/layout/app_menu.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

namespace {

using namespace Qt::Literals::StringLiterals;

// The dimmed layer behind an open drawer; a click on it closes the drawer.
class Scrim final : public QWidget
{
public:
    explicit Scrim(AppShell *shell) : QWidget(shell), m_shell(shell)
    {
        setStyleSheet(u"background: rgba(0, 0, 0, 80);"_s);
        setAttribute(Qt::WA_StyledBackground);
    }

protected:
    // The base handler, which would ignore the press, is not called, so the event stays accepted
    // and does not travel on to the shell.
    void mousePressEvent(QMouseEvent *) override { m_shell->closeDrawer(); }

private:
    AppShell *m_shell;
};

} // namespace

AppShell::AppShell(AppRouter &router, QWidget *parent) : QWidget(parent), m_router(router)
{
    setObjectName(u"appShell"_s);
    // Comes before restyle(), which writes to the divider and the menu button created here.
    buildLayout();
    restyle();
    followKorvanTheme(*this, [this] { restyle(); });
}

void AppShell::buildLayout()
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sideArea = new QWidget(this);
    auto *sideColumn = new QVBoxLayout(m_sideArea);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_sideArea);
    m_divider = new QWidget(this);
    m_divider->setObjectName(u"shellDivider"_s);
    m_divider->setFixedWidth(1);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    row->addWidget(m_divider);

    auto *main = new QVBoxLayout;
    main->setSpacing(0);
    m_appBar = new QWidget(this);
    m_appBar->setObjectName(u"shellAppBar"_s);
    m_appBar->setProperty(kKorvanRoleProperty, kRoleAppBar);
    m_appBar->setAttribute(Qt::WA_StyledBackground);
    m_appBar->setFixedHeight(56);
    auto *bar = new QHBoxLayout(m_appBar);
    m_menuButton = new QToolButton(m_appBar);
    m_menuButton->setObjectName(u"drawerButton"_s);
    m_menuButton->setAutoRaise(true);
    connect(m_menuButton, &QToolButton::clicked, this, [this] { openDrawer(); });
    bar->addWidget(m_menuButton);
    auto *title = new PlainLabel(u"KORVAN"_s, m_appBar);
    title->setProperty(kKorvanRoleProperty, kRoleAppBarTitle);
    title->setStyleSheet(u"font-weight: bold; font-size: 20px;"_s);
    bar->addWidget(title, 1, Qt::AlignCenter);
    // Balances the button on the left, so that the title sits in the middle of the bar rather than
    // of the space beside the button.
    bar->addSpacing(m_menuButton->sizeHint().width());
    main->addWidget(m_appBar);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"shellPages"_s);
    main->addWidget(m_pages, 1);
    row->addLayout(main, 1);

    // Created after the row's widgets and kept out of the row, the scrim and the drawer float
    // above the pages instead of taking space from them.
    m_scrim = new Scrim(this);
    m_scrim->hide();
    m_drawer = new QWidget(this);
    m_drawer->setObjectName(u"shellDrawer"_s);
    m_drawer->setProperty(kKorvanRoleProperty, kRoleDrawer);
    m_drawer->setAttribute(Qt::WA_StyledBackground);
    auto *drawerColumn = new QVBoxLayout(m_drawer);
    drawerColumn->setContentsMargins(0, 0, 0, 0);
    m_drawer->hide();
    // Comes last because applyWidth() closes the drawer and fills it or the side area, so all of
    // these widgets must exist by now.
    applyWidth(width());
}

// The divider and the menu icon carry the theme's colours; the rest follows the palette by itself.
void AppShell::restyle()
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    m_divider->setStyleSheet(u"background: %1;"_s.arg(theme.theme().divider.name(QColor::HexArgb)));
    m_menuButton->setIcon(korvanIcon(KorvanIcon::menu, theme.primaryText()));
}

// Does its work only when the shape changes: going from 899 to 900 replaces the drawer menu with a
// side menu, while going from 900 to 1200 returns at once and leaves the side menu as the user set
// it. The first call must pass even for a narrow window, where wide equals the initial m_wide;
// without m_layoutDecided no menu would be built there.
void AppShell::applyWidth(int width)
{
    const bool wide = width >= kWideThreshold;
    if (m_layoutDecided && wide == m_wide)
        return;
    m_layoutDecided = true;
    m_wide = wide;
    // An open drawer would otherwise leave its scrim lying over the wide layout.
    closeDrawer();
    // The menu moves between the side and the drawer; a side menu shown anew starts expanded.
    delete m_sideMenu.data();
    delete m_drawerMenu.data();
    if (wide) {
        m_sideMenu = new AppMenu(m_router, m_path, false, m_sideArea);
        m_sideArea->layout()->addWidget(m_sideMenu);
    } else {
        m_drawerMenu = new AppMenu(m_router, m_path, true, m_drawer);
        m_drawer->layout()->addWidget(m_drawerMenu);
        connect(m_drawerMenu, &AppMenu::closeDrawerRequested, this, [this] { closeDrawer(); });
    }
    m_sideArea->setVisible(wide);
    m_divider->setVisible(wide);
    m_appBar->setVisible(!wide);
}

void AppShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
    m_scrim->setGeometry(rect());
    m_drawer->setGeometry(0, 0, AppMenu::kExpandedWidth, height());
}

void AppShell::showPage(QWidget *page, const QString &path)
{
    // Stored even though the current menu is told below: applyWidth() hands it to the next menu it
    // creates.
    m_path = path;
    // A page already in the stack is only brought to the front; a new one is added first, which
    // makes the stack its parent.
    if (m_pages->indexOf(page) < 0)
        m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    // Deleting a menu in applyWidth() clears its QPointer, so only the menu of the current shape
    // is told.
    if (m_sideMenu)
        m_sideMenu->setCurrentPath(path);
    if (m_drawerMenu)
        m_drawerMenu->setCurrentPath(path);
}

// Takes the page out of the stack without deleting it; it stays a child of the stack until someone
// deletes or reparents it.
void AppShell::removePage(QWidget *page)
{
    m_pages->removeWidget(page);
}

bool AppShell::isDrawerOpen() const
{
    // Also false while the shell itself is not shown, even after openDrawer().
    return m_drawer->isVisible();
}

void AppShell::openDrawer()
{
    // In the wide shape the drawer holds no menu, so there is nothing to open.
    if (m_wide)
        return;
    m_scrim->setGeometry(rect());
    m_drawer->setGeometry(0, 0, AppMenu::kExpandedWidth, height());
    m_scrim->show();
    m_scrim->raise();
    m_drawer->show();
    // Raised after the scrim: the other way round the scrim would cover the menu, and a click
    // meant for an entry would close the drawer.
    m_drawer->raise();
}

void AppShell::closeDrawer()
{
    m_scrim->hide();
    m_drawer->hide();
}

} // namespace korvan
