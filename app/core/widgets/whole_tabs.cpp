#include "core/widgets/whole_tabs.h"

#include <QEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

namespace korvan {

namespace {

const char *const kCompactProperty = "korvanCompact";

class WholeTabs final : public QObject
{
public:
    explicit WholeTabs(QTabWidget &tabs)
        : QObject(&tabs), m_tabs(tabs), m_bar(*tabs.tabBar()), m_iconSize(m_bar.iconSize())
    {
        tabs.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            fit();
        return false;
    }

private:
    void fit()
    {
        // The bar is never wider than its tabs: the room they have is the tab widget's.
        const int room = m_tabs.width();
        const bool compact = m_bar.property(kCompactProperty).toBool();
        if (!compact && m_bar.sizeHint().width() > room) {
            // The width the tabs need as they are, to know when they may take their room back.
            m_fullWidth = m_bar.sizeHint().width();
            setCompact(true);
        } else if (compact && room >= m_fullWidth) {
            setCompact(false);
        }
    }

    void setCompact(bool compact)
    {
        m_bar.setProperty(kCompactProperty, compact);
        m_bar.setIconSize(compact ? QSize(0, 0) : m_iconSize);
        // The theme's compact rule applies once the bar is polished again.
        m_bar.style()->unpolish(&m_bar);
        m_bar.style()->polish(&m_bar);
        m_bar.updateGeometry();
    }

    QTabWidget &m_tabs;
    QTabBar &m_bar;
    QSize m_iconSize;
    int m_fullWidth = 0;
};

} // namespace

void keepTabsWhole(QTabWidget &tabs)
{
    new WholeTabs(tabs);
}

} // namespace korvan
