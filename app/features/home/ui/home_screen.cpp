/*
 * Lays out the dashboard: a header with greeting and store, a strip of quick actions, two optional
 * cards and a grid of cards in a scrolling page. The cards come from factories in Content, while
 * the holders bundle is started, paused, resumed and given new contexts from here. Session changes
 * redraw the header and reach the holders only if the dashboard context differs. The width decides
 * whether the header is fixed or scrolls, and how the grid is divided. On its first showing with a
 * signed-in session the page also opens the location kept from before.
 */
#include "features/home/ui/home_screen.h"

#include "core/blocs/session/session_cubit.h"
#include "core/lifecycle/app_lifecycle.h"
#include "core/logging/log.h"
#include "core/routes/app_router.h"
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/max_extent_grid.h"
#include "core/widgets/plain_label.h"
#include "features/home/ui/home_colours.h"
#include "features/home/ui/quick_action_button.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kGridSpacing = 12;

} // namespace

// Only the holders are moved out of content, so its card factories can still be called in the
// body. The holders are started last, when the cards exist and the session is being followed.
HomeScreen::HomeScreen(AppRouter &router, Content content, Actions actions, AppLifecycle *lifecycle, QWidget *parent)
    : QWidget(parent), m_router(router), m_holders(std::move(content.holders)), m_actions(std::move(actions))
{
    setObjectName(u"homePage"_s);
    setProperty(kKorvanRoleProperty, kRolePage);
    setAttribute(Qt::WA_StyledBackground);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_header = buildHeader();
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"homeScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // An always visible bar keeps the width for the cards the same whether or not the content is
    // taller than the page.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inside = new QWidget(m_scroll);
    m_scrolling = new QVBoxLayout(inside);
    m_scrolling->setContentsMargins(16, 8, 16, 8);
    m_scrolling->setSpacing(12);
    m_scrolling->addWidget(buildQuickActions());
    // A slot whose card does not exist yet takes no room at all.
    for (const CardFactory &slot : {content.callBackCard, content.targetCard}) {
        if (slot)
            m_scrolling->addWidget(slot(inside));
    }
    m_grid = new MaxExtentGrid(kMaxCardWidth, kCardHeight, kGridSpacing, inside);
    m_grid->setObjectName(u"homeCardGrid"_s);
    // Each of these factories is called without a test, unlike the two slots above, so an empty
    // one must not be passed: calling an empty std::function throws.
    for (const CardFactory &card : content.gridCards)
        m_grid->addItem(card(m_grid));
    m_scrolling->addWidget(m_grid);
    m_scrolling->addSpacing(48);
    m_scrolling->addStretch(1);
    m_scroll->setWidget(inside);
    m_outer->addWidget(m_header);
    m_outer->addWidget(m_scroll, 1);

    const std::shared_ptr<SessionCubit> session = m_router.session();
    // Taken before the subscription, so the first session change has a context to be compared
    // with.
    m_context = DashboardContext::of(session->state());
    // The header may show details that the context does not cover, so it is redrawn on every
    // session change. An equal context returns early and spares the holders an update.
    connect(session.get(), &StateHolder::changed, this, [this] {
        renderHeader();
        const DashboardContext next = DashboardContext::of(m_router.session()->state());
        if (next == m_context)
            return;
        m_context = next;
        m_holders.updateContext(m_context);
    });
    // The lifecycle is optional; without one the holders are never paused or resumed from here.
    // Resuming passes the current context, which may have changed in the meantime.
    if (lifecycle) {
        // A focus change is neither: only minimising or hiding the window pauses the dashboard.
        connect(lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
            if (state == AppLifecycleState::paused || state == AppLifecycleState::hidden)
                m_holders.paused();
            else if (state == AppLifecycleState::resumed)
                m_holders.resumed(m_context);
        });
    }
    followKorvanTheme(*m_header, [this] { renderHeader(); });
    renderHeader();
    applyWidth();
    m_holders.start(m_context);
}

HomeScreen::~HomeScreen() = default;

// Creates the header's widgets and wires their clicks, but leaves names, icons and theme colours
// to renderHeader. The header is returned unplaced, since its place depends on the width.
QWidget *HomeScreen::buildHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(u"homeHeader"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 4);
    auto *texts = new QVBoxLayout;
    m_greeting = new ElidedLabel(QString(), header);
    m_greeting->setObjectName(u"homeGreeting"_s);
    QFont bold = m_greeting->font();
    bold.setBold(true);
    // A font sized in pixels reports a point size of -1, which cannot be scaled. Its pixel size is
    // then multiplied in whole numbers, multiplication first: 15 becomes 195 / 10 = 19.
    if (bold.pointSizeF() > 0)
        bold.setPointSizeF(bold.pointSizeF() * 1.3);
    else
        bold.setPixelSize(bold.pixelSize() * 13 / 10);
    m_greeting->setFont(bold);
    texts->addWidget(m_greeting);
    m_storeChip = new QToolButton(header);
    m_storeChip->setObjectName(u"homeStoreChip"_s);
    m_storeChip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_storeChip->setAutoRaise(true);
    m_storeChip->setCursor(Qt::PointingHandCursor);
    connect(m_storeChip, &QToolButton::clicked, this, [this] {
        if (m_actions.chooseStore)
            m_actions.chooseStore();
    });
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(0);
    chipRow->addWidget(m_storeChip);
    m_storeArrow = new PlainLabel(header);
    m_storeArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    chipRow->addWidget(m_storeArrow);
    chipRow->addStretch(1);
    texts->addLayout(chipRow);
    row->addLayout(texts, 1);
    // The menu does not list the master-data hub: the dashboard is its way in.
    m_masterData = new QPushButton(u"Anagrafiche"_s, header);
    m_masterData->setObjectName(u"openMasterDataButton"_s);
    m_masterData->setFlat(true);
    m_masterData->setCursor(Qt::PointingHandCursor);
    connect(m_masterData, &QPushButton::clicked, this, [this] { m_router.goNamed(u"master-data"_s); });
    row->addWidget(m_masterData, 0, Qt::AlignVCenter);
    m_avatar = new PlainLabel(header);
    m_avatar->setObjectName(u"homeAvatar"_s);
    m_avatar->setFixedSize(44, 44);
    m_avatar->setAlignment(Qt::AlignCenter);
    row->addWidget(m_avatar, 0, Qt::AlignTop);
    return header;
}

// Builds the strip of shortcut buttons. It scrolls sideways when they do not fit, and the buttons
// are also kept in m_quickActions so that applyWidth can switch their form later.
QWidget *HomeScreen::buildQuickActions()
{
    struct Action
    {
        KorvanIcon icon;
        QString label;
        QColor color;
        std::function<void()> onTap;
    };
    // Returns a handler that holds its own copy of the route, as the parameter is gone when the
    // click comes. The callback is tested at the click, so an unset newRecord makes the button do
    // nothing.
    const auto editor = [this](QString route) {
        return [this, route] {
            if (m_actions.newRecord)
                m_actions.newRecord(route);
        };
    };
    // The three editors and the note go through callbacks given by the owner; the task alone is
    // opened directly on the router, with "new" for its id.
    const std::vector<Action> actions{
        {KorvanIcon::add, u"Operazione"_s, QColor(0x1E88E5), editor(u"operation-form"_s)},
        {KorvanIcon::build, u"Nuova assistenza"_s, QColor(0xFF5252), editor(u"ticket-form"_s)},
        {KorvanIcon::addShoppingCart, u"Ordine Cliente"_s, QColor(0x009688), editor(u"customer-order-form"_s)},
        {KorvanIcon::noteAdd, u"Nota"_s, QColor(0xFFA000),
         [this] {
             if (m_actions.newNote)
                 m_actions.newNote();
         }},
        {KorvanIcon::taskAlt, u"Attività"_s, QColor(0xFB8C00),
         [this] {
             m_router.pushNamed(u"task-form"_s, {{u"id"_s, u"new"_s}});
         }},
    };
    auto *strip = new QScrollArea(this);
    strip->setObjectName(u"homeQuickActions"_s);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *row = new QWidget(strip);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    for (const Action &action : actions) {
        auto *button = new QuickActionButton(action.icon, action.label, action.color, action.onTap, isCompact(), row);
        m_quickActions.push_back(button);
        line->addWidget(button);
    }
    line->addStretch(1);
    strip->setWidget(row);
    strip->setFixedHeight(64);
    return strip;
}

// Runs on session, theme and width changes alike, so it only sets values on existing widgets and
// can be repeated freely.
void HomeScreen::renderHeader()
{
    const SessionState &session = m_router.session()->state();
    // No staff member and a staff member with an empty name both lead to the greeting for
    // "Utente"; the store below is treated in the same way.
    QString name = session.currentStaffMember ? session.currentStaffMember->name : QString();
    if (name.isEmpty())
        name = u"Utente"_s;
    m_greeting->setFullText(l10n(this).homeWelcomeBack(name));
    const QString store = session.currentStore ? session.currentStore->name : QString();
    m_storeChip->setText(store.isEmpty() ? u"Nessun negozio trovato"_s : plainButtonText(store));
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    // Text and icons take a shade of the primary colour that reads on this page, while the avatar
    // below uses the accent as it is.
    const QColor primary = readableHue(theme.primary(), this);
    m_storeChip->setIcon(korvanIcon(KorvanIcon::store, primary));
    m_storeChip->setStyleSheet(u"color: %1;"_s.arg(primary.name()));
    m_storeArrow->setPixmap(korvanIconPixmap(KorvanIcon::arrowDropDown, 20, primary));
    const QColor accent = theme.accent();
    m_avatar->setPixmap(korvanIconPixmap(KorvanIcon::person, 24, accent));
    // A radius of 22 is half of the avatar's fixed 44 pixels, which makes the tint a circle; a
    // change of one needs the other.
    m_avatar->setStyleSheet(u"border-radius: 22px; background: rgba(%1,%2,%3,40);"_s.arg(accent.red())
                                .arg(accent.green())
                                .arg(accent.blue()));
}

// The header's parent is the record of where it stands, so there is no separate flag to keep in
// step with applyWidth.
bool HomeScreen::headerScrollsAway() const
{
    return m_header->parentWidget() != this;
}

int HomeScreen::gridColumns() const
{
    return m_grid->columnCount();
}

// The grid's limit belongs to the wide side: a page exactly kGridWidth wide already gets
// kCardHeight.
int HomeScreen::cardHeight() const
{
    return width() >= kGridWidth ? kCardHeight : kCompactCardHeight;
}

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

// Called at the end of construction and on every resize. The header is moved only when the page
// crosses between compact and wide; the rest is simply set again.
void HomeScreen::applyWidth()
{
    const bool compact = isCompact();
    // Narrow, the header is the first thing of the scrolling content and scrolls away with it.
    if (compact && !headerScrollsAway()) {
        m_outer->removeWidget(m_header);
        // Changing a widget's parent hides it, hence the show() after it has been put into its new
        // layout.
        m_header->setParent(m_scroll->widget());
        m_scrolling->insertWidget(0, m_header);
        m_header->show();
    } else if (!compact && headerScrollsAway()) {
        m_scrolling->removeWidget(m_header);
        m_header->setParent(this);
        // Index 0 puts the header back above the scroll area, which never leaves the outer layout.
        m_outer->insertWidget(0, m_header);
        m_header->show();
    }
    for (QuickActionButton *button : m_quickActions)
        button->setCompact(compact);
    // A narrow page keeps its width for the cards; the menu's "Anagrafiche" group leads to the registers.
    m_masterData->setVisible(!compact);
    m_scrolling->setContentsMargins(compact ? 8 : 16, 8, compact ? 8 : 16, 8);
    // Below kGridWidth the largest card width is set beyond that of any screen, so that the grid
    // stays at one column whose cards fill the page.
    m_grid->setItemExtent(width() >= kGridWidth ? kMaxCardWidth : INT_MAX / 4, cardHeight());
    renderHeader();
}

// The kept location is asked for once in the page's life. A showing without a signed-in session
// does not use up that chance, so a later one can still ask.
void HomeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_keptLocationAsked || m_router.session()->state().status != SessionStatus::authenticated)
        return;
    // Set before the timer and not in its handler, so a second showing in between cannot queue
    // another attempt.
    m_keptLocationAsked = true;
    // After the page is on screen, so that the asked page lands on top of it.
    QTimer::singleShot(0, this, [this] { openKeptLocation(); });
}

// Having no kept location is the normal case and ends quietly. One that is not a page of the
// program is dropped with a log line that leaves out the location itself, and the member stays on
// the dashboard.
void HomeScreen::openKeptLocation()
{
    const std::optional<QString> location = m_router.takePendingLocation();
    if (!location)
        return;
    if (!m_router.isPageLocation(*location)) {
        logLine(u"Kept location dropped: not a page of the program"_s);
        return;
    }
    m_router.push(*location);
}

} // namespace korvan
