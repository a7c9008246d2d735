#pragma once

#include <QObject>
#include <QPoint>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractScrollArea;

namespace korvan {

class ProgressSpinner;

// A list's pull-to-refresh with a mouse: pressing in the list while it shows its top, dragging down by at least
// kPullDistance and letting go asks for a refresh. A spinner over the top of the list follows the drag and turns
// until the refresh has ended; the release that ends a pull is no click on what lies under it, a card of a
// scrolled column of widgets included. One refresh at a time: a pull while one runs does nothing.
class PullToRefresh final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPullDistance = 64;
    using Refresh = std::function<QCoro::Task<>()>;

    // Lives as long as the list.
    PullToRefresh(QAbstractScrollArea *list, Refresh refresh);

    [[nodiscard]] bool isRefreshing() const { return m_refreshing; }
    [[nodiscard]] QWidget *indicator() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sees the mouse of the widget and of all it holds, now and as they come, before they do.
    void watch(QObject *object);
    void follow(int distance);
    // The spinner for a drag this far down: it comes in from above the list's top.
    void showIndicator(int distance);
    void start();
    void hideIndicator();

    QAbstractScrollArea *m_list;
    Refresh m_refresh;
    ProgressSpinner *m_indicator;
    std::optional<QPoint> m_pressedAt;
    int m_distance = 0;
    bool m_refreshing = false;
};

} // namespace korvan
