#include "core/routes/app_router.h"

#include "core/blocs/session/session_cubit.h"
#include "core/layout/app_shell.h"
#include "core/routes/not_found_page.h"
#include "core/routes/route_redirect.h"
#include "core/widgets/dialogs/dialog_waits.h"
#include "core/widgets/dialogs/sheet_lifetime.h"

#include <QStackedWidget>
#include <QUrl>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// A redirect that leads to another redirect is followed; a loop this long is a broken table.
constexpr int kRedirectLimit = 5;

} // namespace

AppRouter::AppRouter(std::shared_ptr<SessionCubit> sessionCubit, std::vector<RouteDefinition> routes,
                     const QString &initialLocation, QWidget *contentParent)
    : m_session(std::move(sessionCubit)), m_routes(std::move(routes)), m_root(new QStackedWidget(contentParent))
{
    m_root->setObjectName(u"routerContent"_s);
    // A sheet goes with a page, never with the content around the pages.
    markAsPageHolder(m_root);
    // Every session state re-runs the guard on the current location.
    connect(m_session.get(), &StateHolder::changed, this, [this] { refresh(); });
    go(initialLocation);
}

AppRouter::~AppRouter()
{
    for (Entry &entry : m_entries)
        removeEntry(entry);
    delete m_root.data();
}

QWidget *AppRouter::content() const
{
    return m_root;
}

const RouteDefinition *AppRouter::match(const QString &path, QHash<QString, QString> &parameters) const
{
    for (const RouteDefinition &route : m_routes) {
        if (auto found = matchRoutePath(route.path, path)) {
            parameters = std::move(*found);
            return &route;
        }
    }
    return nullptr;
}

RouteState AppRouter::resolve(const QString &location, RouteExtra extra) const
{
    RouteState state;
    state.location = RouteLocation::parse(location);
    state.queryParameters = QUrlQuery(state.location.query);
    state.extra = std::move(extra);
    state.matchedLocation = state.location.path;
    if (const RouteDefinition *route = match(state.location.path, state.pathParameters))
        state.name = route->name;
    return state;
}

RouteState AppRouter::guarded(RouteState state)
{
    for (int hop = 0; hop < kRedirectLimit; ++hop) {
        const RedirectDecision decision = redirectFor(m_session->state().status, state.location, state.matchedLocation);
        if (decision.pendingLocation)
            m_pendingLocation = decision.pendingLocation;
        if (!decision.target)
            return state;
        state = resolve(*decision.target, {});
    }
    return state;
}

const RouteDefinition *AppRouter::named(const QString &name) const
{
    for (const RouteDefinition &route : m_routes) {
        if (route.name == name)
            return &route;
    }
    return nullptr;
}

RouteState AppRouter::unknownName(const QString &name, RouteExtra extra)
{
    // No path to show: the page names what was asked for, and the guard sees an empty path, which
    // it never keeps for after sign-in.
    RouteState state;
    state.location.path.clear();
    state.matchedLocation.clear();
    state.askedName = name;
    state.extra = std::move(extra);
    return state;
}

void AppRouter::open(const QString &location, RouteExtra extra, bool replace)
{
    open(resolve(location, std::move(extra)), replace);
}

void AppRouter::open(RouteState asked, bool replace)
{
    RouteState state = guarded(std::move(asked));
    // Only a matched name has a route: an empty path would otherwise match "/".
    const RouteDefinition *route = state.name.isEmpty() ? nullptr : named(state.name);
    Entry entry{.state = std::move(state), .route = route};
    if (replace) {
        for (Entry &old : m_entries)
            removeEntry(old);
        m_entries.clear();
        if (route) {
            for (Entry &parent : parentEntries(*route, entry.state))
                m_entries.push_back(std::move(parent));
        }
    }
    RoutePage page = buildPage(entry);
    entry.page = page.widget;
    entry.holders = std::move(page.holders);
    entry.recordId = std::move(page.recordId);
    m_entries.push_back(std::move(entry));
    showTop();
}

std::vector<AppRouter::Entry> AppRouter::parentEntries(const RouteDefinition &route, const RouteState &state) const
{
    std::vector<const RouteDefinition *> parents;
    for (const RouteDefinition &candidate : m_routes) {
        if (candidate.holdsPathsBelow && candidate.inShell == route.inShell &&
            route.path.startsWith(candidate.path + u'/'))
            parents.push_back(&candidate);
    }
    std::sort(parents.begin(), parents.end(),
              [](const RouteDefinition *a, const RouteDefinition *b) { return a->path.size() < b->path.size(); });
    std::vector<Entry> entries;
    for (const RouteDefinition *parent : parents) {
        // A parent's parameters are the child's own, named alike.
        RouteState parentState = resolve(fillRoutePath(parent->path, state.pathParameters), {});
        entries.push_back(Entry{.state = std::move(parentState), .route = parent});
    }
    return entries;
}

RoutePage AppRouter::buildPage(const Entry &entry)
{
    RoutePage page;
    if (entry.route) {
        page = entry.route->build(*this, entry.state, m_root);
    } else {
        const QString asked = entry.state.askedName.isEmpty() ? entry.state.location.toString() : entry.state.askedName;
        const QPointer<AppRouter> router = this;
        // Pushed on top of a page (a register not built yet, opened from the hub), it leads back there.
        const bool onTopOfAPage = !m_entries.empty() && &entry != &m_entries.front();
        const QString backLabel = onTopOfAPage ? NotFoundPage::kBackToPreviousLabel : NotFoundPage::kBackLabel;
        page.widget = new NotFoundPage(
            asked,
            [router, onTopOfAPage] {
                if (!router)
                    return;
                if (!onTopOfAPage || !router->pop())
                    router->go(u"/"_s);
            },
            backLabel, m_root);
    }
    // The sheets opened within it go with it.
    markAsPage(page.widget);
    return page;
}

void AppRouter::removeEntry(Entry &entry)
{
    for (const std::shared_ptr<StateHolder> &holder : entry.holders)
        holder->close();
    entry.holders.clear();
    if (entry.page) {
        // The page may be the one whose button or list started this navigation, or one whose dialog waits in its own
        // loop: it goes once the event is over and no dialog waits, and keeps its parent until then, so that it still
        // finds its texts if a state reaches it.
        entry.page->hide();
        if (entry.route && entry.route->inShell && m_shell)
            m_shell->removePage(entry.page);
        else
            m_root->removeWidget(entry.page);
        closePage(entry.page);
    }
}

void AppRouter::showTop()
{
    Entry &top = m_entries.back();
    // A parent placed beneath its child is built only once it is shown.
    if (!top.page) {
        RoutePage page = buildPage(top);
        top.page = page.widget;
        top.holders = std::move(page.holders);
        top.recordId = std::move(page.recordId);
    }
    const bool inShell = top.route && top.route->inShell;
    if (inShell) {
        if (!m_shell) {
            m_shell = new AppShell(*this, m_root);
            m_root->addWidget(m_shell);
        }
        m_shell->showPage(top.page, top.state.location.path);
        m_root->setCurrentWidget(m_shell);
    } else {
        if (m_root->indexOf(top.page) < 0)
            m_root->addWidget(top.page);
        m_root->setCurrentWidget(top.page);
    }
    // The frame goes with its last page; a frame shown anew starts with its menu expanded.
    const bool shellNeeded = std::any_of(m_entries.begin(), m_entries.end(),
                                         [](const Entry &entry) { return entry.route && entry.route->inShell; });
    if (m_shell && !shellNeeded) {
        // With the pages it still holds.
        m_root->removeWidget(m_shell);
        freeOnceNoDialogWaits(m_shell);
        m_shell = nullptr;
    }
    // Read by the test driver of the running program, which sees widgets only.
    m_root->setProperty("location", top.state.location.path);
    Q_EMIT locationChanged(top.state.location.toString());
}

void AppRouter::refresh()
{
    if (m_entries.empty())
        return;
    const RouteState &current = m_entries.back().state;
    const RedirectDecision decision = redirectFor(m_session->state().status, current.location, current.matchedLocation);
    if (decision.pendingLocation)
        m_pendingLocation = decision.pendingLocation;
    if (decision.target)
        go(*decision.target);
}

void AppRouter::go(const QString &location, RouteExtra extra)
{
    open(location, std::move(extra), true);
}

void AppRouter::push(const QString &location, RouteExtra extra)
{
    open(location, std::move(extra), false);
}

QString AppRouter::locationNamed(const QString &name, const QHash<QString, QString> &pathParameters,
                                 const QUrlQuery &query) const
{
    const RouteDefinition *route = named(name);
    if (!route)
        return {};
    const RouteLocation location{.path = fillRoutePath(route->path, pathParameters),
                                 .query = query.toString(QUrl::FullyEncoded)};
    return location.toString();
}

void AppRouter::openNamed(const QString &name, const QHash<QString, QString> &pathParameters, const QUrlQuery &query,
                          RouteExtra extra, bool replace)
{
    // A name without a route is a page not built yet: it gets the not-found page, never the home page
    // that its empty location would otherwise resolve to.
    const QString location = locationNamed(name, pathParameters, query);
    if (location.isEmpty())
        open(unknownName(name, std::move(extra)), replace);
    else
        open(location, std::move(extra), replace);
}

void AppRouter::goNamed(const QString &name, const QHash<QString, QString> &pathParameters, const QUrlQuery &query,
                        RouteExtra extra)
{
    openNamed(name, pathParameters, query, std::move(extra), true);
}

void AppRouter::pushNamed(const QString &name, const QHash<QString, QString> &pathParameters, const QUrlQuery &query,
                          RouteExtra extra)
{
    openNamed(name, pathParameters, query, std::move(extra), false);
}

bool AppRouter::pop()
{
    if (m_entries.size() < 2)
        return false;
    removeEntry(m_entries.back());
    m_entries.pop_back();
    showTop();
    return true;
}

QString AppRouter::location() const
{
    return m_entries.empty() ? QString() : m_entries.back().state.location.toString();
}

const RouteState *AppRouter::currentState() const
{
    return m_entries.empty() ? nullptr : &m_entries.back().state;
}

AppShell *AppRouter::shell() const
{
    return m_shell;
}

QWidget *AppRouter::currentPage() const
{
    return m_entries.empty() ? nullptr : m_entries.back().page.data();
}

std::optional<QString> AppRouter::currentRecordId() const
{
    return m_entries.empty() ? std::nullopt : m_entries.back().recordId;
}

bool AppRouter::isPageLocation(const QString &location) const
{
    // "//host/path" is a location on another host, not an absolute path.
    if (!location.startsWith(u'/') || location.startsWith(QStringLiteral("//")))
        return false;
    const QUrl url(location);
    if (!url.isValid() || !url.scheme().isEmpty() || !url.host().isEmpty())
        return false;
    QHash<QString, QString> parameters;
    return match(RouteLocation::parse(location).path, parameters) != nullptr;
}

std::optional<QString> AppRouter::takePendingLocation()
{
    return std::exchange(m_pendingLocation, std::nullopt);
}

} // namespace korvan
