#pragma once

class QTabWidget;

namespace korvan {

// Every tab of the tab widget reads whole on a narrow window: when the tabs no longer fit their bar as they are,
// they drop their icons and most of their side padding (the theme's compact tabs), room enough for a page's two or
// three tabs at the narrowest window; once the bar is wide enough again they take them back.
void keepTabsWhole(QTabWidget &tabs);

} // namespace korvan
