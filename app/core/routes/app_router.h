#pragma once

#include "core/routes/route_location.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;
class QWidget;

namespace korvan {

class AppRouter;
class AppShell;
class SessionCubit;
class StateHolder;

// A built page and the state holders its route created for it; the router closes them when the
// page is removed.
struct RoutePage
{
    QWidget *widget = nullptr;
    std::vector<std::shared_ptr<StateHolder>> holders;
    // The record a form page was opened on, as its route decided it from the path and the extra; none for a
    // record to create and for pages of no one record.
    std::optional<QString> recordId;
};

struct RouteDefinition
{
    QString path;
    QString name;
    bool inShell = false;
    // Builds the page as a child of the given parent, so that it finds its texts and theme at once.
    std::function<RoutePage(AppRouter &router, const RouteState &state, QWidget *parent)> build;
    // The routes whose paths lie below this one's are its children: going to one of them places this
    // route's page beneath it, so that going back from the child returns here.
    bool holdsPathsBelow = false;
};

// The application's router: the route table, the shell whose pages are replaced inside the
// application frame, the redirect guard re-run on every session state, and a stack of pages of
// which the top one is shown.
class AppRouter final : public QObject
{
    Q_OBJECT
public:
    // The router's content is placed in contentParent before the first page is built.
    static std::unique_ptr<AppRouter> createRouter(std::shared_ptr<SessionCubit> sessionCubit,
                                                   QWidget *contentParent = nullptr);
    // Starts at the initial location, "/" unless told otherwise.
    AppRouter(std::shared_ptr<SessionCubit> sessionCubit, std::vector<RouteDefinition> routes,
              const QString &initialLocation = QStringLiteral("/"), QWidget *contentParent = nullptr);
    ~AppRouter() override;

    // The widget in which the router shows its pages; it belongs to whoever places it.
    [[nodiscard]] QWidget *content() const;

    // Replaces every page with the one of the location.
    void go(const QString &location, RouteExtra extra = {});
    void goNamed(const QString &name, const QHash<QString, QString> &pathParameters = {}, const QUrlQuery &query = {},
                 RouteExtra extra = {});
    // Places the page of the location on top of the current one.
    void push(const QString &location, RouteExtra extra = {});
    void pushNamed(const QString &name, const QHash<QString, QString> &pathParameters = {}, const QUrlQuery &query = {},
                   RouteExtra extra = {});
    // Removes the top page when there is one below it.
    bool pop();
    [[nodiscard]] bool canPop() const { return m_entries.size() > 1; }

    [[nodiscard]] QString location() const;
    [[nodiscard]] const RouteState *currentState() const;
    [[nodiscard]] QWidget *currentPage() const;
    [[nodiscard]] std::optional<QString> currentRecordId() const;
    [[nodiscard]] AppShell *shell() const;
    [[nodiscard]] int depth() const { return int(m_entries.size()); }
    [[nodiscard]] std::shared_ptr<SessionCubit> session() const { return m_session; }
    // The location for a route name with its parameters; empty for an unknown name.
    [[nodiscard]] QString locationNamed(const QString &name, const QHash<QString, QString> &pathParameters = {},
                                        const QUrlQuery &query = {}) const;

    // A location a signed-out user asked for, kept until the home page opens it.
    [[nodiscard]] const std::optional<QString> &pendingLocation() const { return m_pendingLocation; }
    [[nodiscard]] std::optional<QString> takePendingLocation();
    // Whether the location is a path of the route table: absolute, without scheme or host, and matched
    // by a route. A kept location is opened only then.
    [[nodiscard]] bool isPageLocation(const QString &location) const;

Q_SIGNALS:
    void locationChanged(const QString &location);

private:
    struct Entry
    {
        RouteState state;
        const RouteDefinition *route = nullptr;
        QPointer<QWidget> page;
        std::vector<std::shared_ptr<StateHolder>> holders;
        std::optional<QString> recordId;
    };

    [[nodiscard]] RouteState resolve(const QString &location, RouteExtra extra) const;
    [[nodiscard]] const RouteDefinition *match(const QString &path, QHash<QString, QString> &parameters) const;
    // Follows the guard's redirects; none when the navigation should be dropped.
    [[nodiscard]] RouteState guarded(RouteState state);
    [[nodiscard]] const RouteDefinition *named(const QString &name) const;
    // The routes holding the route's path, outermost first, as entries whose pages are built when shown.
    [[nodiscard]] std::vector<Entry> parentEntries(const RouteDefinition &route, const RouteState &state) const;
    [[nodiscard]] static RouteState unknownName(const QString &name, RouteExtra extra);
    void open(const QString &location, RouteExtra extra, bool replace);
    void open(RouteState asked, bool replace);
    void openNamed(const QString &name, const QHash<QString, QString> &pathParameters, const QUrlQuery &query,
                   RouteExtra extra, bool replace);
    void refresh();
    void removeEntry(Entry &entry);
    void showTop();
    [[nodiscard]] RoutePage buildPage(const Entry &entry);

    std::shared_ptr<SessionCubit> m_session;
    std::vector<RouteDefinition> m_routes;
    std::vector<Entry> m_entries;
    QPointer<QStackedWidget> m_root;
    QPointer<AppShell> m_shell;
    std::optional<QString> m_pendingLocation;
};

} // namespace korvan
