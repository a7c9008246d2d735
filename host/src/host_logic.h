#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan::host {

struct PixelRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect &) const = default;
};

// Logical units times DPI/96, each truncated toward zero: 96 DPI is 100 %.
[[nodiscard]] PixelRect scaleForDpi(QPoint origin, QSize size, unsigned dpi);

// UTF-16 to UTF-8; text with an unpaired surrogate gives an empty text, never a replacement.
[[nodiscard]] std::string wideToUtf8(std::optional<std::u16string_view> text);

// The program's arguments without the program path, each as UTF-8 (an empty one keeps its place).
[[nodiscard]] std::vector<std::string> collectCommandLineArguments(const QStringList &arguments);

// The dark title-bar flag for the stored "AppsUseLightTheme" value: 0 means dark; no value, no change.
[[nodiscard]] std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme);

// Whether a desktop palette is a dark one: its window is darker than its text.
[[nodiscard]] bool isDarkPalette(const QColor &window, const QColor &windowText);

} // namespace korvan::host
