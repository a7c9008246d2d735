/*
 * Draws the navigation menu, either as a side panel that shrinks to a rail of icons or inside a
 * drawer. The menu's lines are arranged once in the constructor; rebuild() then turns them into
 * widgets under m_body. A change of page, width, theme or open group updates the members and calls
 * rebuild(), which replaces the whole body instead of patching it. What must outlast a rebuild,
 * such as the path, the collapsed flag and the open groups, is therefore kept in the menu and not
 * in its widgets. Clicks on entries go through navigate() to the router.
 */
#include "core/layout/app_menu.h"

#include "core/layout/app_version_label.h"
#include "core/modules/feature_module.h"
#include "core/routes/app_router.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

namespace {

using namespace Qt::Literals::StringLiterals;

// The size of the entries' icons, in the rail as in the full menu.
constexpr int kEntryIconSize = 24;

// Style sheet text for a colour, with the alpha from 0 to 255: black at 28 gives "rgba(0, 0, 0,
// 28)".
QString rgba(const QColor &c, int alpha)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// Entries and groups are in the primary colour when they hold the current page.
QColor entryColour(const KorvanThemeContext &theme, bool current)
{
    return current ? theme.primary() : theme.primaryText();
}

// The tile of an entry: tinted when selected, its text in the given colour.
QString tileStyle(const KorvanThemeContext &theme, bool tinted, const QColor &text, bool bold, int indent)
{
    const QString fill = tinted ? rgba(theme.primary(), 28) : u"transparent"_s;
    // Each arg() call fills the lowest markers still left: the first takes %1 to %3, the next %4,
    // the last %5. The calls must keep that order. An indent of 36 gives a left padding of 48px.
    return u"QPushButton, QToolButton { text-align: left; background: %1; color: %2; font-weight: %3;"
           " border: none; border-radius: 8px; padding: 10px 12px 10px %4px; }"
           " QPushButton:hover, QToolButton:hover { background: %5; }"_s
               .arg(fill, rgba(text, 255), bold ? u"bold"_s : u"normal"_s)
               .arg(12 + indent)
               .arg(rgba(theme.primary(), 40));
}

} // namespace

AppMenu::AppMenu(AppRouter &router, QString currentPath, bool inDrawer, QWidget *parent)
    : QWidget(parent),
      m_router(router),
      m_lines(arrangeMenu(moduleMenuEntries(featureModules()))),
      m_path(std::move(currentPath)),
      m_inDrawer(inDrawer)
{
    setObjectName(inDrawer ? u"drawerMenu"_s : u"sideMenu"_s);
    setProperty(kKorvanRoleProperty, kRoleDrawer);
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground);
    // Animates the menuWidth property by name, so the name here must match the declared property.
    m_animation = new QPropertyAnimation(this, "menuWidth", this);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    // rebuild() fetches this layout through layout() and casts it to QVBoxLayout, so it must be
    // installed, with this type, before the first rebuild.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    setFixedWidth(kExpandedWidth);
    rebuild();
    // The entries bake the theme's colours into their icons and tiles: they are made anew under another.
    followKorvanTheme(*this, [this] { rebuild(); });
}

void AppMenu::setMenuWidth(int width)
{
    // A fixed width sets the minimum and maximum together, so the surrounding layout follows each
    // step of the animation.
    setFixedWidth(width);
}

void AppMenu::setCurrentPath(const QString &path)
{
    // The same path again costs no rebuild, and leaves the scroll position and the groups the user
    // closed as they are.
    if (path == m_path)
        return;
    m_path = path;
    // A group that the new page makes active opens, as it would have started open on that page.
    m_openActiveGroups = true;
    rebuild();
    m_openActiveGroups = false;
}

void AppMenu::setCollapsed(bool collapsed)
{
    // A drawer does not collapse, and it gets no toggle button either.
    if (m_inDrawer || collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    // The entries take the new width at once; the frame catches up and clips them meanwhile.
    rebuild();
    // A second click may come while the animation runs. It is stopped and started again from the
    // width reached so far, so the menu turns round without a jump.
    m_animation->stop();
    m_animation->setStartValue(width());
    m_animation->setEndValue(collapsed ? kCollapsedWidth : kExpandedWidth);
    m_animation->start();
}

void AppMenu::navigate(const QString &routeName)
{
    // The drawer is asked to close before the route changes. The highlighted entry does not move
    // here: that happens when setCurrentPath() receives the new path.
    if (m_inDrawer)
        Q_EMIT closeDrawerRequested();
    m_router.goNamed(routeName);
}

bool AppMenu::isGroupActive(const MenuLine &group) const
{
    // A prefix is enough for a group, while an entry needs the exact path. With an item at
    // "/orders", the page "/orders/5" makes the group active but leaves the item unselected.
    return std::any_of(group.items.begin(), group.items.end(),
                       [this](const _SubMenuItem &item) { return m_path.startsWith(item.path); });
}

void AppMenu::rebuild()
{
    if (m_body) {
        // A button of the old entries may be the one being clicked: it goes once the event is over.
        layout()->removeWidget(m_body);
        // Deletion waits for the event loop, so the old body is hidden now to keep it from showing
        // beside the new one.
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    // The body has its final width from the start and is aligned left, so its entries do not shift
    // or stretch while the menu's own width is animated.
    m_body->setFixedWidth(isCollapsed() ? kCollapsedWidth : kExpandedWidth);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_body, 1, Qt::AlignLeft);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 8);
    buildHeader(column);

    // The scroll area is new at each rebuild, so the list starts again from the top.
    auto *scroll = new QScrollArea(m_body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The entries lie on the menu's own background.
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    auto *entries = new QWidget(scroll);
    auto *list = new QVBoxLayout(entries);
    list->setContentsMargins(8, 0, 8, 0);
    list->setSpacing(8);
    // A line that is not a group must hold at least one item, since its route and path are read
    // from the first.
    for (const MenuLine &line : m_lines) {
        if (line.isGroup)
            _buildHierarchicalItem(list, line);
        else
            _buildRouteItem(list, line.label, line.icon, line.items.front().routeName, line.items.front().path);
    }
    // The stretch takes the spare height, keeping the entries together at the top.
    list->addStretch();
    scroll->setWidget(entries);
    column->addWidget(scroll, 1);

    column->addWidget(new AppVersionLabel(isCollapsed(), m_body), 0, Qt::AlignHCenter);
    if (!m_inDrawer) {
        auto *toggle = new QToolButton(m_body);
        toggle->setObjectName(u"menuToggle"_s);
        toggle->setAutoRaise(true);
        QColor faded = KorvanThemeContext::of(this).primaryText();
        faded.setAlphaF(0.5f);
        toggle->setIcon(korvanIcon(m_collapsed ? KorvanIcon::doubleArrowRight : KorvanIcon::doubleArrowLeft, faded));
        toggle->setToolTip(m_collapsed ? u"Espandi Menu"_s : u"Riduci Menu"_s);
        // The toggle belongs to the body that this click replaces; the delayed deletion in
        // rebuild() lets the click finish first.
        connect(toggle, &QToolButton::clicked, this, [this] { setCollapsed(!m_collapsed); });
        column->addWidget(toggle, 0, Qt::AlignHCenter);
    }
    // A child created under a parent that is already visible starts hidden, so the new body is
    // shown explicitly.
    m_body->show();
}

void AppMenu::buildHeader(QVBoxLayout *column)
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    auto *header = new QWidget(m_body);
    header->setFixedHeight(80);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(isCollapsed() ? 0 : 20, 0, 8, 0);
    auto *bolt = new PlainLabel(header);
    bolt->setPixmap(korvanIconPixmap(KorvanIcon::bolt, 32, theme.primary()));
    row->addWidget(bolt);
    // The rail has room for the bolt alone, so the title, which also leads to the home page,
    // exists only at full width.
    if (!isCollapsed()) {
        auto *title = new QPushButton(u"KORVAN"_s, header);
        title->setObjectName(u"menuTitle"_s);
        title->setFlat(true);
        title->setStyleSheet(u"font-weight: bold; font-size: 20px;"_s);
        connect(title, &QPushButton::clicked, this, [this] { navigate(u"home"_s); });
        row->addWidget(title);
        row->addStretch();
    } else {
        row->setAlignment(Qt::AlignCenter);
    }
    column->addWidget(header);
}

void AppMenu::_buildRouteItem(QVBoxLayout *list, const QString &label, KorvanIcon icon, const QString &routeName,
                              const QString &path)
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    const bool selected = m_path == path;
    const QColor colour = entryColour(theme, selected);
    // The two kinds of button share this base class, so the name, icon, style and click are set
    // once below.
    QAbstractButton *button = nullptr;
    if (isCollapsed()) {
        auto *tool = new QToolButton(m_body);
        tool->setFixedSize(48, 48);
        // The rail's button shows no text, so the tooltip is where the label can be read.
        tool->setToolTip(plainToolTip(label));
        button = tool;
    } else {
        button = new QPushButton(label, m_body);
    }
    button->setObjectName(u"menu_"_s + routeName);
    button->setProperty("selected", selected);
    button->setIcon(korvanIcon(icon, colour));
    button->setIconSize(QSize(kEntryIconSize, kEntryIconSize));
    button->setStyleSheet(tileStyle(theme, selected, colour, selected, 0));
    connect(button, &QAbstractButton::clicked, this, [this, routeName] { navigate(routeName); });
    // An empty alignment lets the button fill the width of the list; in the rail the 48px square
    // is centred instead.
    list->addWidget(button, 0, isCollapsed() ? Qt::AlignHCenter : Qt::Alignment());
}

void AppMenu::_buildHierarchicalItem(QVBoxLayout *list, const MenuLine &group)
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    const bool active = isGroupActive(group);
    const QColor colour = entryColour(theme, active);
    // In the rail there is no room to unfold a group, so its items open in a pop-up. This branch
    // neither reads nor changes m_groupOpen, so the open groups are remembered until the menu is
    // expanded again.
    if (isCollapsed()) {
        auto *button = new QToolButton(m_body);
        button->setObjectName(u"menuGroup_"_s + group.label);
        button->setProperty("selected", active);
        button->setFixedSize(48, 48);
        button->setToolTip(plainToolTip(group.label));
        button->setIcon(korvanIcon(group.icon, colour));
        button->setIconSize(QSize(kEntryIconSize, kEntryIconSize));
        button->setStyleSheet(tileStyle(theme, active, colour, active, 0));
        // The pop-up is a child of its button and is deleted with it at the next rebuild.
        auto *popup = new QMenu(button);
        popup->setObjectName(u"menuPopup"_s);
        for (const _SubMenuItem &item : group.items) {
            QAction *action = popup->addAction(item.label);
            // The program's style sheet draws the checked entry of a pop-up bold in the primary colour.
            action->setCheckable(item.path == m_path);
            // Checking works only on a checkable action, so this must follow setCheckable().
            action->setChecked(item.path == m_path);
            const QString routeName = item.routeName;
            connect(action, &QAction::triggered, this, [this, routeName] { navigate(routeName); });
        }
        // The button is 48px wide, so an offset of 60 opens the pop-up 12px to the right of it,
        // level with its top.
        connect(button, &QToolButton::clicked, this,
                [button, popup] { popup->popup(button->mapToGlobal(QPoint(60, 0))); });
        list->addWidget(button, 0, Qt::AlignHCenter);
        return;
    }
    // A group not seen before starts open if it is active; after that the remembered state counts.
    // If the user closes the active group it stays closed through a theme change, but a move to
    // another of its pages opens it again, because setCurrentPath() raises m_openActiveGroups for
    // that one rebuild.
    const bool open = (m_openActiveGroups && active) || m_groupOpen.value(group.label, active);
    // Storing the state also gives the click handler below a value to reverse.
    m_groupOpen.insert(group.label, open);
    auto *header = new QPushButton(group.label, m_body);
    header->setObjectName(u"menuGroup_"_s + group.label);
    header->setProperty("selected", active);
    header->setProperty("expanded", open);
    header->setIcon(korvanIcon(group.icon, colour));
    header->setIconSize(QSize(kEntryIconSize, kEntryIconSize));
    // An active header is bold and coloured but not tinted, leaving the tint to the selected entry
    // under it. The rail does tint the group's button, since its entries are out of sight there.
    header->setStyleSheet(tileStyle(theme, false, colour, active, 0));
    // The arrow at the tile's end says whether the group is open, as an expanding tile's does.
    auto *arrow = new PlainLabel(header);
    arrow->setPixmap(korvanIconPixmap(open ? KorvanIcon::expandLess : KorvanIcon::expandMore, 20, colour));
    // The label lies on top of the button, so mouse events must pass through it for a click on the
    // arrow to reach the header.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 12, 0);
    row->addStretch();
    row->addWidget(arrow);
    const QString label = group.label;
    connect(header, &QPushButton::clicked, this, [this, label] {
        m_groupOpen[label] = !m_groupOpen.value(label);
        rebuild();
    });
    list->addWidget(header);
    if (!open)
        return;
    for (const _SubMenuItem &item : group.items) {
        const bool selected = item.path == m_path;
        auto *entry = new QPushButton(item.label, m_body);
        entry->setObjectName(u"menu_"_s + item.routeName);
        entry->setProperty("selected", selected);
        // The indent of 36 sets the text in from the header's, which shows that the entry belongs
        // to the group.
        entry->setStyleSheet(tileStyle(theme, selected, entryColour(theme, selected), selected, 36));
        const QString routeName = item.routeName;
        connect(entry, &QPushButton::clicked, this, [this, routeName] { navigate(routeName); });
        list->addWidget(entry);
    }
}

} // namespace korvan
