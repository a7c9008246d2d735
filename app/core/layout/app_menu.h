#pragma once

#include "core/layout/menu_entry.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <vector>

class QPropertyAnimation;
class QVBoxLayout;

namespace korvan {

class AppRouter;

// The navigation menu: permanent on the left of a wide window, where it can collapse to a rail of
// icons, or inside the drawer of a narrow one. It marks the entry of the current path.
class AppMenu final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int menuWidth READ menuWidth WRITE setMenuWidth)
public:
    static constexpr int kExpandedWidth = 260;
    static constexpr int kCollapsedWidth = 72;

    AppMenu(AppRouter &router, QString currentPath, bool inDrawer, QWidget *parent = nullptr);

    void setCurrentPath(const QString &path);
    [[nodiscard]] const QString &currentPath() const { return m_path; }
    [[nodiscard]] bool isCollapsed() const { return m_collapsed && !m_inDrawer; }
    void setCollapsed(bool collapsed);

    [[nodiscard]] int menuWidth() const { return width(); }
    void setMenuWidth(int width);
    [[nodiscard]] QPropertyAnimation *widthAnimation() const { return m_animation; }

Q_SIGNALS:
    // Asked before a navigation from the drawer.
    void closeDrawerRequested();

private:
    void rebuild();
    void navigate(const QString &routeName);
    void buildHeader(QVBoxLayout *column);
    void _buildRouteItem(QVBoxLayout *list, const QString &label, KorvanIcon icon, const QString &routeName,
                         const QString &path);
    void _buildHierarchicalItem(QVBoxLayout *list, const MenuLine &group);
    [[nodiscard]] bool isGroupActive(const MenuLine &group) const;

    AppRouter &m_router;
    const std::vector<MenuLine> m_lines;
    QString m_path;
    bool m_inDrawer;
    bool m_collapsed = false;
    QHash<QString, bool> m_groupOpen;
    bool m_openActiveGroups = false;
    QWidget *m_body = nullptr;
    QPropertyAnimation *m_animation = nullptr;
};

} // namespace korvan
