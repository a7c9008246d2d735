#pragma once

#include <QString>

#include <functional>

class QVBoxLayout;
class QWidget;

namespace korvan {

// Makes the widget a themed settings page with the page bar on top (its back arrow when the page has a way
// back). Returns the page's column, for the content under the bar.
QVBoxLayout *startSettingsPage(QWidget &page, const QString &objectName, const QString &title,
                               std::function<void()> goBack);

// A scrolling themed area added to the page's column, holding a column as wide as the window up to
// kSettingsColumnWidth and centred beyond it; the page lays its content out in the returned layout.
inline constexpr int kSettingsColumnWidth = 720;
[[nodiscard]] QVBoxLayout *addSettingsScrollingColumn(QWidget *page, QVBoxLayout *pageColumn);

} // namespace korvan
