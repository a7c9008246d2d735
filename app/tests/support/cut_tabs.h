#pragma once

#include <QStringList>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace korvan::testing {

// The tabs a bar too narrow for them shows cut: past its edges, or behind the scroll arrows it then shows. Each
// is named with its text and where it lies, so a failure says how much room is missing.
inline QStringList cutTabs(const QTabBar &bar)
{
    const QList<QToolButton *> arrows = bar.findChildren<QToolButton *>();
    const bool scrolls =
        std::any_of(arrows.begin(), arrows.end(), [](const QToolButton *arrow) { return arrow->isVisible(); });
    QStringList cut;
    for (int tab = 0; tab < bar.count(); ++tab) {
        const QRect shown = bar.tabRect(tab);
        if (scrolls || shown.left() < 0 || shown.right() >= bar.width())
            cut.append(QStringLiteral("'%1' at %2-%3 of %4")
                           .arg(bar.tabText(tab))
                           .arg(shown.left())
                           .arg(shown.right())
                           .arg(bar.width()));
    }
    return cut;
}

} // namespace korvan::testing
