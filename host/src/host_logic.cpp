/*
 * Holds the host's calculations as functions without shared state: scaling to pixels, converting
 * text and arguments to UTF-8, and choosing dark or light. Results depend on the arguments alone,
 * so they can be tested without a window.
 */
#include "host_logic.h"

namespace korvan::host {

PixelRect scaleForDpi(QPoint origin, QSize size, unsigned dpi)
{
    // Dividing by 96.0 keeps the fraction: 120 DPI gives 1.25, where integer division would give
    // 1.
    const double factor = dpi / 96.0;
    const auto scaled = [factor](int logical) { return static_cast<int>(logical * factor); };
    return {scaled(origin.x()), scaled(origin.y()), scaled(size.width()), scaled(size.height())};
}

std::string wideToUtf8(std::optional<std::u16string_view> text)
{
    if (!text)
        return {};
    std::string out;
    // Three bytes per unit is the upper bound, as a surrogate pair turns two units into four
    // bytes.
    out.reserve(text->size() * 3);
    for (std::size_t i = 0; i < text->size(); ++i) {
        char32_t cp = (*text)[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= text->size())
                return {};
            const char32_t low = (*text)[i + 1];
            if (low < 0xDC00 || low > 0xDFFF)
                return {};
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i skips the
            // low half, which would otherwise be refused as unpaired.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return {};
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> collectCommandLineArguments(const QStringList &arguments)
{
    std::vector<std::string> collected;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        collected.push_back(
            wideToUtf8(std::u16string_view(reinterpret_cast<const char16_t *>(argument.utf16()), argument.size())));
    }
    return collected;
}

std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    // Any value other than 0 counts as light.
    return *appsUseLightTheme == 0;
}

bool isDarkPalette(const QColor &window, const QColor &windowText)
{
    // Equal lightness counts as not dark.
    return window.lightness() < windowText.lightness();
}

} // namespace korvan::host
