#pragma once

#include "core/theme/app_theme_mode.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPalette>
#include <QString>

#include <optional>

class QApplication;
class QWidget;

namespace korvan {

// The brand colours, the same in both themes.
inline constexpr QRgb kKorvanPrimary = 0xFF007BFF;
inline constexpr QRgb kKorvanAccent = 0xFF17A2B8;

// A text style: the face, size, weight and spacing in the font, and its colour when it has one of its own
// (an invalid colour means the style leaves the colour to its surroundings).
struct KorvanTextStyle
{
    QFont font;
    QColor color;
    bool operator==(const KorvanTextStyle &) const = default;
};

// The fifteen styles of the type scale.
struct KorvanTextTheme
{
    KorvanTextStyle displayLarge, displayMedium, displaySmall;
    KorvanTextStyle headlineLarge, headlineMedium, headlineSmall;
    KorvanTextStyle titleLarge, titleMedium, titleSmall;
    KorvanTextStyle bodyLarge, bodyMedium, bodySmall;
    KorvanTextStyle labelLarge, labelMedium, labelSmall;
    bool operator==(const KorvanTextTheme &) const = default;
};

// The colour scheme; entries left invalid are not defined by the theme and fall back as each reader says.
struct KorvanColorScheme
{
    bool dark = false;
    QColor primary, onPrimary;
    QColor secondary, onSecondary;
    QColor error, onError;
    QColor surface, onSurface;
    QColor background, onBackground;
    QColor surfaceContainerHighest;
    QColor onSurfaceVariant;
    bool operator==(const KorvanColorScheme &) const = default;
};

struct KorvanAppBarTheme
{
    QColor background;
    qreal elevation = 0;
    QColor iconColor;
    bool centerTitle = false;
    KorvanTextStyle title;
};

struct KorvanCardTheme
{
    QColor color;
    qreal elevation = 0;
    int margin = 0;
    int radius = 0;
};

struct KorvanExpansionTileTheme
{
    QColor iconColor, collapsedIconColor;
    QColor textColor, collapsedTextColor;
};

struct KorvanListTileTheme
{
    int radius = 0;
    QColor selectedColor;
    QColor iconColor;
    KorvanTextStyle title, subtitle;
    QColor selectedTileColor;
};

struct KorvanButtonTheme
{
    QColor background, foreground;
    qreal elevation = 0;
    QMargins padding; // inner spacing: left/right horizontal, top/bottom vertical
    int radius = 0;
};

struct KorvanTabBarTheme
{
    QColor indicator; // as wide as the label
    QColor selectedLabel, unselectedLabel;
};

struct KorvanBottomNavigationTheme
{
    QColor background;
    qreal elevation = 0;
    QColor selected, unselected;
};

// Colours that carry a meaning, chosen per theme so that text drawn in them reads on that theme's cards and pages.
struct KorvanRoleColours
{
    QColor warning;   // amber: waiting, needs attention
    QColor success;   // green: done, reached
    QColor mutedText; // hints, secondary lines, empty states
    QColor cardTitle; // the title line of a card
    qreal tintOpacity = 0.12;

    // A status colour laid faintly over a surface: the background of a chip, badge or banner in that status.
    [[nodiscard]] QColor tint(const QColor &status) const;
};

// One of the two looks of the application. Settings left empty keep Qt's own look for the brightness.
struct KorvanTheme
{
    KorvanColorScheme scheme;
    QColor pageBackground;
    QColor hoverColor, splashColor, highlightColor;
    // Lines between regions: the menu's edge, a pop-up's outline.
    QColor divider;
    KorvanTextTheme text;
    KorvanAppBarTheme appBar;
    KorvanCardTheme card;
    QColor drawerBackground;
    KorvanExpansionTileTheme expansionTile;
    KorvanListTileTheme listTile;
    KorvanButtonTheme elevatedButton;
    std::optional<KorvanTabBarTheme> tabBar;
    std::optional<KorvanBottomNavigationTheme> bottomNavigation;
    std::optional<QColor> iconColor;
    std::optional<QColor> uncheckedControlColor;
    KorvanRoleColours roles;
    // What Qt draws with: the palette and the style sheet made from the settings above.
    QPalette palette;
    QString styleSheet;
};

// Each built once, on first use, and then shared; a QGuiApplication must exist by then.
[[nodiscard]] const KorvanTheme &korvanLightTheme();
[[nodiscard]] const KorvanTheme &korvanDarkTheme();
[[nodiscard]] const KorvanTheme &korvanThemeFor(AppThemeMode mode, bool systemIsDark);

// Values of the dynamic property "korvanRole" that the style sheet gives a look of its own.
inline constexpr auto kKorvanRoleProperty = "korvanRole";
inline constexpr auto kRoleAppBar = "appBar";
inline constexpr auto kRoleAppBarTitle = "appBarTitle";
inline constexpr auto kRoleCard = "card";
inline constexpr auto kRoleDrawer = "drawer";
inline constexpr auto kRoleDestructive = "destructive";
inline constexpr auto kRolePage = "page";
inline constexpr auto kRolePopupDialog = "popupDialog";

// Puts the theme in force for the whole program, or only for a widget and the children inside its window.
// Qt does not hand a widget's palette on to the dialogs and menus it opens (they are windows of their
// own), so the program's theme belongs on the application; the widget form serves previews, tests and the
// attachments' viewer, dark in either theme.
void applyKorvanTheme(QApplication &application, const KorvanTheme &theme);
void applyKorvanTheme(QWidget &widget, const KorvanTheme &theme);
// A widget drawn in one theme whichever the program's is; the windows it opens take that theme too (see below).
void keepOwnKorvanTheme(QWidget &widget, const KorvanTheme &theme);
// A window opened over a widget that keeps a theme of its own takes that theme whole: the widget's style sheet
// reaches the window, its palette would not. Over any other widget it keeps the theme it is given.
void takeOpenersTheme(QWidget &window);
// Gives a widget a text style: its font and, when the style has one, its text colour.
void applyTextStyle(QWidget &widget, const KorvanTextStyle &style);
// A style of the scale in another colour, made bold when asked.
[[nodiscard]] KorvanTextStyle tintedTextStyle(KorvanTextStyle style, const QColor &colour, bool bold = false);
// A widget that keeps Qt's own look under the program's theme, with its children.
void keepDefaultLook(QWidget &widget);

// Whether the desktop itself looks dark. The program's palette hides the desktop's once it is installed,
// so the desktop's is remembered from before that and read again by desktopThemeChanged.
[[nodiscard]] bool desktopIsDark();
// To be called when the desktop's theme changed: takes the program's palette off to read the desktop's.
// The caller puts the program's theme back right after.
void desktopThemeChanged();

} // namespace korvan
