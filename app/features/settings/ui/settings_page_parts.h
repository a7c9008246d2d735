#pragma once

#include <QString>

#include <functional>

class QVBoxLayout;
class QWidget;

namespace korvan {

// The bar atop a settings page: the back arrow ("backButton") when the page has a way back, then the title.
[[nodiscard]] QWidget *createSettingsPageBar(const QString &title, std::function<void()> goBack, QWidget *parent);

// A scrolling themed area added to the page's column, holding a column as wide as the window up to
// kSettingsColumnWidth and centred beyond it; the page lays its content out in the returned layout.
inline constexpr int kSettingsColumnWidth = 720;
[[nodiscard]] QVBoxLayout *addSettingsScrollingColumn(QWidget *page, QVBoxLayout *pageColumn);

} // namespace korvan
