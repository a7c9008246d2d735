#pragma once

#include "core/layout/app_menu.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QToolButton;

namespace korvan {

class AppRouter;

// The frame around the pages of the shell route: a side menu on a window at least 900 wide, else
// an app bar titled "KORVAN" whose menu button opens the same menu as a drawer.
class AppShell final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWideThreshold = 900;

    explicit AppShell(AppRouter &router, QWidget *parent = nullptr);

    // Shows a page of the shell route inside the frame; the frame takes it over.
    void showPage(QWidget *page, const QString &path);
    void removePage(QWidget *page);

    [[nodiscard]] bool isWide() const { return m_wide; }
    [[nodiscard]] AppMenu *sideMenu() const { return m_sideMenu; }
    [[nodiscard]] AppMenu *drawerMenu() const { return m_drawerMenu; }
    [[nodiscard]] QWidget *appBar() const { return m_appBar; }
    [[nodiscard]] bool isDrawerOpen() const;
    void openDrawer();
    void closeDrawer();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLayout();
    void restyle();
    void applyWidth(int width);

    AppRouter &m_router;
    QString m_path;
    bool m_wide = false;
    bool m_layoutDecided = false;
    QWidget *m_sideArea = nullptr;
    QPointer<AppMenu> m_sideMenu;
    QWidget *m_divider = nullptr;
    QWidget *m_appBar = nullptr;
    QToolButton *m_menuButton = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_drawer = nullptr;
    QWidget *m_scrim = nullptr;
    QPointer<AppMenu> m_drawerMenu;
};

} // namespace korvan
