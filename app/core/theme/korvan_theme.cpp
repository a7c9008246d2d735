/*
 * Builds the light and the dark theme, each from a handful of base colours passed through the same
 * function. The colour scheme comes first, the text styles and the component colours follow, and
 * the Qt palette and style sheet are made last from the filled theme. Each theme is built when
 * first asked for and then kept, and callers share it by const reference. Building loads fonts
 * through korvanFont, so the application object must exist before the first request.
 */
#include "core/theme/korvan_theme.h"

#include "core/theme/korvan_fonts.h"
#include "core/theme/korvan_theme_style.h"

namespace korvan {
namespace {

// The colours a theme is made from.
struct KorvanPalette
{
    // Picks between fixed values all through the building and is not derived from the colours, so
    // it has to agree with them.
    bool dark;
    QColor page, surface, primaryText, secondaryText, error;
};

// The opacity replaces the alpha byte of the number: 0.08 gives an alpha of about 20 out of 255,
// whatever the first byte was.
[[nodiscard]] QColor withOpacity(QRgb rgb, qreal opacity)
{
    QColor color = QColor::fromRgba(rgb);
    color.setAlphaF(float(opacity));
    return color;
}

// The spacing is absolute, in pixels added after each letter; a negative value draws the letters
// together.
[[nodiscard]] KorvanTextStyle style(qreal pixelSize, int weight, qreal letterSpacing, const QColor &color)
{
    QFont font = korvanFont(pixelSize, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return {font, color};
}

// Material's 2021 type scale (size, weight, letter spacing), in the colour the scheme gives text.
[[nodiscard]] KorvanTextTheme baseTextTheme(const QColor &onSurface)
{
    // Designated initialisers must follow the order in which the fields are declared, so a new
    // style has to be inserted at its declared place.
    return {
        .displayLarge = style(57, 400, -0.25, onSurface),
        .displayMedium = style(45, 400, 0, onSurface),
        .displaySmall = style(36, 400, 0, onSurface),
        .headlineLarge = style(32, 400, 0, onSurface),
        .headlineMedium = style(28, 400, 0, onSurface),
        .headlineSmall = style(24, 400, 0, onSurface),
        .titleLarge = style(22, 400, 0, onSurface),
        .titleMedium = style(16, 500, 0.15, onSurface),
        .titleSmall = style(14, 500, 0.1, onSurface),
        .bodyLarge = style(16, 400, 0.5, onSurface),
        .bodyMedium = style(14, 400, 0.25, onSurface),
        .bodySmall = style(12, 400, 0.4, onSurface),
        .labelLarge = style(14, 500, 0.1, onSurface),
        .labelMedium = style(12, 500, 0.5, onSurface),
        .labelSmall = style(11, 500, 0.5, onSurface),
    };
}

// Makes a new font instead of changing the weight of the old one, because each weight may be a
// family of its own and the old font would keep naming the former family. The new font starts
// without letter spacing, so it is set again: no value carries over the base's, as for titleLarge,
// which goes from weight 400 to 500 at 22 pixels.
[[nodiscard]] KorvanTextStyle reweighted(const KorvanTextStyle &base, int weight, std::optional<qreal> letterSpacing,
                                         const QColor &color)
{
    KorvanTextStyle result{korvanFont(base.font.pixelSize(), weight), color};
    result.font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing.value_or(base.font.letterSpacing()));
    return result;
}

// Every style is set in Poppins by baseTextTheme; four of them carry the brand's weight and colours.
[[nodiscard]] KorvanTextTheme buildKorvanTextTheme(KorvanTextTheme base, const QColor &primaryText,
                                                   const QColor &secondaryText)
{
    base.headlineMedium = reweighted(base.headlineMedium, 600, 0.5, primaryText);
    base.titleLarge = reweighted(base.titleLarge, 500, std::nullopt, primaryText);
    // This style takes the accent colour in both themes, not one of the text colours passed in.
    base.titleSmall = reweighted(base.titleSmall, 600, 1.2, QColor::fromRgba(kKorvanAccent));
    // Only the colour changes here; size, weight and spacing remain 14, 400 and 0.25.
    base.bodyMedium = reweighted(base.bodyMedium, base.bodyMedium.font.weight(), std::nullopt, secondaryText);
    return base;
}

[[nodiscard]] KorvanColorScheme scheme(const KorvanPalette &p)
{
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    // The scheme's background is not the page colour: in the dark theme it is 121212, while pages
    // are painted with the palette's page colour, 0A0E17. Text on the error colour turns black in
    // the dark theme because the error colour is paler there.
    return {
        .dark = p.dark,
        .primary = QColor::fromRgba(kKorvanPrimary),
        .onPrimary = white,
        .secondary = QColor::fromRgba(kKorvanAccent),
        .onSecondary = black,
        .error = p.error,
        .onError = p.dark ? black : white,
        .surface = p.surface,
        .onSurface = p.dark ? white : p.primaryText,
        .background = p.dark ? QColor::fromRgba(0xFF121212) : white,
        .onBackground = p.dark ? white : black,
        .surfaceContainerHighest = {},
        .onSurfaceVariant = {},
    };
}

// The order of the steps matters: the text styles read the finished scheme, and the last two steps
// read the finished theme.
[[nodiscard]] KorvanTheme buildTheme(const KorvanPalette &p)
{
    const QColor primary = QColor::fromRgba(kKorvanPrimary);
    const QColor accent = QColor::fromRgba(kKorvanAccent);
    const QColor white(Qt::white);

    KorvanTheme theme;
    theme.scheme = scheme(p);
    theme.pageBackground = p.page;
    // Pointer feedback is a thin wash of one brand colour, the accent on dark and the primary on
    // light, so the surface beneath still shows through.
    theme.hoverColor = p.dark ? withOpacity(kKorvanAccent, 0.08) : withOpacity(kKorvanPrimary, 0.05);
    theme.splashColor = p.dark ? withOpacity(kKorvanAccent, 0.12) : withOpacity(kKorvanPrimary, 0.10);
    theme.highlightColor = Qt::transparent;
    theme.divider = p.secondaryText;
    // The alpha is set on the theme's copy, so the secondary text colour itself stays opaque.
    theme.divider.setAlphaF(0.2f);
    // Styles that buildKorvanTextTheme leaves alone keep the scheme's onSurface colour.
    theme.text = buildKorvanTextTheme(baseTextTheme(theme.scheme.onSurface), p.primaryText, p.secondaryText);

    KorvanTextStyle appBarTitle = style(20, 600, 0, p.primaryText);
    // The dark bar takes the page colour and no elevation, so it merges with the page; the light
    // one is white and slightly raised over a grey page.
    theme.appBar = {.background = p.dark ? p.page : white,
                    .elevation = p.dark ? 0.0 : 1.0,
                    .iconColor = p.primaryText,
                    .centerTitle = false,
                    .title = appBarTitle};
    theme.card = {.color = p.surface, .elevation = p.dark ? 2.0 : 4.0, .margin = 8, .radius = 12};
    theme.drawerBackground = p.surface;
    theme.expansionTile = {.iconColor = accent,
                           .collapsedIconColor = p.secondaryText,
                           .textColor = p.primaryText,
                           .collapsedTextColor = p.primaryText};
    theme.listTile = {.radius = 12,
                      // The text of a selected tile, on its pale tint of the primary colour: the primary colour
                      // itself, like white, would not read there.
                      .selectedColor = p.primaryText,
                      .iconColor = accent,
                      .title = style(16, 500, 0, p.primaryText),
                      .subtitle = style(13, 400, 0, p.secondaryText),
                      .selectedTileColor = withOpacity(kKorvanPrimary, p.dark ? 0.15 : 0.10)};
    theme.elevatedButton = {.background = primary,
                            .foreground = white,
                            .elevation = p.dark ? 3.0 : 4.0,
                            .padding = QMargins(24, 12, 24, 12),
                            .radius = 8};
    // Both themes draw their tabs: the desktop style's tabs keep their light bevels on a dark page.
    theme.tabBar = KorvanTabBarTheme{
        .indicator = accent, .selectedLabel = p.dark ? p.primaryText : primary, .unselectedLabel = p.secondaryText};
    // Each branch fills fields that the other leaves at their defaults, so code reading them must
    // cope with a theme that does not set them.
    if (!p.dark) {
        theme.bottomNavigation = KorvanBottomNavigationTheme{
            .background = white, .elevation = 8, .selected = primary, .unselected = p.secondaryText};
        theme.iconColor = p.secondaryText;
    } else {
        theme.uncheckedControlColor = p.secondaryText;
    }
    // The status colours are paler on dark and deeper on light so that they stand out from the
    // page. Tints are stronger on dark, at 0.22 against 0.12.
    theme.roles = {.warning = p.dark ? QColor::fromRgba(0xFFFFB74D) : QColor::fromRgba(0xFF9A5B00),
                   .success = p.dark ? QColor::fromRgba(0xFF81C784) : QColor::fromRgba(0xFF2E7D32),
                   .mutedText = p.secondaryText,
                   .cardTitle = p.primaryText,
                   .tintOpacity = p.dark ? 0.22 : 0.12};
    // A field set after these two calls would not reach the palette or the style sheet. The style
    // sheet is made second, so the theme it is given already holds the palette.
    theme.palette = korvanPalette(theme);
    theme.styleSheet = korvanStyleSheet(theme);
    return theme;
}

} // namespace

// The tint's opacity replaces the alpha of the given colour and is not multiplied with it. In the
// light theme 0.12 gives an alpha of about 31 out of 255, and the result still has to be laid over
// a surface.
QColor KorvanRoleColours::tint(const QColor &status) const
{
    QColor tinted = status;
    tinted.setAlphaF(float(tintOpacity));
    return tinted;
}

const KorvanTheme &korvanLightTheme()
{
    // A local static is initialised once, even if several threads ask at the same time, and the
    // returned reference stays valid until the program's statics are destroyed.
    static const KorvanTheme theme = buildTheme({.dark = false,
                                                 .page = QColor::fromRgba(0xFFF0F2F5),
                                                 .surface = QColor::fromRgba(0xFFFFFFFF),
                                                 .primaryText = QColor::fromRgba(0xFF1C1E21),
                                                 .secondaryText = QColor::fromRgba(0xFF606770),
                                                 .error = QColor::fromRgba(0xFFB00020)});
    return theme;
}

const KorvanTheme &korvanDarkTheme()
{
    static const KorvanTheme theme = buildTheme({.dark = true,
                                                 .page = QColor::fromRgba(0xFF0A0E17),
                                                 .surface = QColor::fromRgba(0xFF161B22),
                                                 .primaryText = QColor::fromRgba(0xFFFFFFFF),
                                                 .secondaryText = QColor::fromRgba(0xFF8B949E),
                                                 .error = QColor::fromRgba(0xFFCF6679)});
    return theme;
}

const KorvanTheme &korvanThemeFor(AppThemeMode mode, bool systemIsDark)
{
    // Only the chosen theme is built here; the other one costs nothing until a mode or system
    // change asks for it.
    return appThemeModeIsDark(mode, systemIsDark) ? korvanDarkTheme() : korvanLightTheme();
}

} // namespace korvan
