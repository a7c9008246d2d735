#include "core/theme/korvan_theme_style.h"

#include "core/theme/korvan_fonts.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QWidget>

#include <optional>

namespace korvan {
namespace {

[[nodiscard]] QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

[[nodiscard]] QString cssFont(const KorvanTextStyle &style)
{
    return QStringLiteral("font-family: \"%1\"; font-size: %2px; font-weight: %3;")
        .arg(style.font.family())
        .arg(style.font.pixelSize())
        .arg(style.font.weight());
}

[[nodiscard]] QColor withAlpha(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

// Text and controls that cannot be used: Material's 38 %.
[[nodiscard]] QColor disabled(const QColor &color)
{
    return withAlpha(color, 0.38);
}

// Settings a theme may leave empty: that theme keeps Qt's own look there.
[[nodiscard]] QString optionalRules(const KorvanTheme &theme)
{
    QString rules;
    if (theme.tabBar) {
        rules +=
            QStringLiteral("QTabWidget::pane { border: none; border-top: 1px solid %4; }\n"
                           "QTabBar { background: transparent; }\n"
                           "QTabBar::tab { background: transparent; color: %1; padding: 10px 16px;"
                           " border: none; border-bottom: 2px solid transparent; }\n"
                           "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %3; }\n"
                           // Tabs made compact to read whole on a narrow window (whole_tabs.h).
                           "QTabBar[korvanCompact=\"true\"]::tab { padding: 10px 6px; }\n"
                           // The arrows of a bar too narrow for its tabs, on the page and in its text colour
                           // rather than the style's own dark buttons.
                           "QTabBar QToolButton { background-color: %5; color: %6; border: none; }\n")
                .arg(css(theme.tabBar->unselectedLabel), css(theme.tabBar->selectedLabel), css(theme.tabBar->indicator),
                     css(theme.divider), css(theme.pageBackground), css(theme.text.titleLarge.color));
    }
    return rules;
}

// A radio button is a ring, around a dot once chosen, and a check box a box, filled with its tick once ticked, in both
// themes: the style's own take their colour from the window's and are lost on a dark page, leaving a chosen one a lone
// dot and a ticked one a lone tick. The tick is white, as on the theme's filled buttons.
[[nodiscard]] QString choiceRules(const KorvanTheme &theme)
{
    const QColor ring = theme.uncheckedControlColor.value_or(theme.text.bodyMedium.color);
    return QStringLiteral(
               "QRadioButton, QCheckBox { color: %1; }\n"
               "QRadioButton::indicator, QCheckBox::indicator { width: 14px; height: 14px;"
               " background: transparent; }\n"
               "QRadioButton::indicator { border-radius: 9px; }\n"
               "QCheckBox::indicator { border-radius: 2px; }\n"
               "QRadioButton::indicator:unchecked, QCheckBox::indicator:unchecked { border: 2px solid %2; }\n"
               "QRadioButton::indicator:checked { border: 2px solid %3; background: qradialgradient("
               "cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 %3, stop: 0.55 %3,"
               " stop: 0.65 transparent); }\n"
               "QCheckBox::indicator:checked { border: 2px solid %3; background: %3;"
               " image: url(:/icons/check_box_tick.svg); }\n"
               "QRadioButton::indicator:disabled, QCheckBox::indicator:unchecked:disabled"
               " { border-color: %4; }\n"
               "QCheckBox::indicator:checked:disabled { border-color: %5; background: %5; }\n")
        .arg(css(theme.text.titleLarge.color), css(ring), css(theme.scheme.primary), css(disabled(ring)),
             css(disabled(theme.scheme.primary)));
}

// Pop-up menus are windows of their own and scroll bars are drawn by the style: both would otherwise
// keep the desktop's look beside the theme's surfaces. A dialog that a click outside closes has no frame of the
// desktop's: it takes the menus' outline. A drop-down's open list is a window of its own too, which nothing else
// gives a surface: without one its entries are drawn over the form beneath it.
[[nodiscard]] QString popupAndScrollRules(const KorvanTheme &theme)
{
    const QColor handle = withAlpha(theme.text.bodyMedium.color, 0.45);
    return QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; padding: 6px 0px; }\n"
                          "QMenu::item { background-color: transparent; padding: 10px 28px 10px 20px; }\n"
                          "QMenu::item:selected { background-color: %4; }\n"
                          "QMenu::item:checked { color: %5; font-weight: bold; }\n"
                          "QMenu::indicator { width: 0px; height: 0px; }\n"
                          "QMenu::separator { height: 1px; background-color: %3; margin: 4px 0px; }\n"
                          "QDialog[korvanRole=\"popupDialog\"] { border: 1px solid %3; }\n"
                          "QComboBox QAbstractItemView { background-color: %1; color: %2; border: 1px solid %3;"
                          " outline: none; }\n"
                          "QScrollBar:vertical { background: transparent; width: 10px; margin: 0px; }\n"
                          "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0px; }\n"
                          "QScrollBar::handle { background-color: %6; border-radius: 3px; margin: 2px; }\n"
                          "QScrollBar::handle:hover, QScrollBar::handle:pressed { background-color: %7; }\n"
                          "QScrollBar::handle:vertical { min-height: 32px; }\n"
                          "QScrollBar::handle:horizontal { min-width: 32px; }\n"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; }\n"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
        .arg(css(theme.scheme.surface), css(theme.text.titleLarge.color), css(theme.divider),
             css(theme.listTile.selectedTileColor), css(theme.scheme.primary), css(withAlpha(handle, 0.3)),
             css(handle));
}

// Qt's style sheets otherwise give every widget they polish the program's palette outright, which cuts
// off a palette set on an ancestor: a plain label under a themed page would keep the default text colour.
// With this switch a widget keeps what it inherits and takes from the sheet only what a rule sets.
void keepPalettePropagation()
{
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles, true);
}

void markTheme(QObject &target, const KorvanTheme &theme)
{
    target.setProperty(kThemeDarkProperty, theme.scheme.dark);
}

[[nodiscard]] bool paletteIsDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

std::optional<bool> &rememberedDesktopDark()
{
    static std::optional<bool> dark;
    return dark;
}

} // namespace

QPalette korvanPalette(const KorvanTheme &theme)
{
    const QColor primaryText = theme.text.titleLarge.color;
    const QColor secondaryText = theme.text.bodyMedium.color;
    QPalette palette(theme.scheme.surface, theme.pageBackground);
    palette.setColor(QPalette::Window, theme.pageBackground);
    palette.setColor(QPalette::WindowText, primaryText);
    palette.setColor(QPalette::Base, theme.scheme.surface);
    palette.setColor(QPalette::AlternateBase, theme.pageBackground);
    palette.setColor(QPalette::Text, primaryText);
    palette.setColor(QPalette::Button, theme.scheme.surface);
    palette.setColor(QPalette::ButtonText, primaryText);
    palette.setColor(QPalette::Highlight, theme.scheme.primary);
    palette.setColor(QPalette::HighlightedText, theme.scheme.onPrimary);
    palette.setColor(QPalette::Link, theme.scheme.primary);
    palette.setColor(QPalette::LinkVisited, theme.scheme.primary);
    palette.setColor(QPalette::PlaceholderText, secondaryText);
    palette.setColor(QPalette::ToolTipBase, theme.scheme.surface);
    palette.setColor(QPalette::ToolTipText, primaryText);
    palette.setColor(QPalette::BrightText, theme.scheme.error);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled(theme.scheme.onSurface));
    return palette;
}

QString korvanStyleSheet(const KorvanTheme &theme)
{
    const KorvanButtonTheme &button = theme.elevatedButton;
    const KorvanListTileTheme &tile = theme.listTile;
    QString sheet =
        QStringLiteral(
            "QMainWindow, QDialog, *[korvanRole=\"page\"] { background-color: %1; }\n"
            "*[korvanRole=\"appBar\"] { background-color: %2; color: %3; border: none; }\n"
            "*[korvanRole=\"appBarTitle\"] { color: %4; %5 }\n"
            "*[korvanRole=\"card\"] { background-color: %6; border: none; border-radius: %7px; margin: %8px; }\n"
            "*[korvanRole=\"drawer\"] { background-color: %9; border: none; }\n")
            .arg(css(theme.pageBackground), css(theme.appBar.background), css(theme.appBar.iconColor),
                 css(theme.appBar.title.color), cssFont(theme.appBar.title), css(theme.card.color))
            .arg(theme.card.radius)
            .arg(theme.card.margin)
            .arg(css(theme.drawerBackground));
    sheet += QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: %3px;"
                            " padding: %4px %5px; %10 }\n"
                            "QPushButton:hover { background-color: %6; }\n"
                            "QPushButton:pressed { background-color: %7; }\n"
                            "QPushButton:disabled { background-color: %8; color: %9; }\n")
                 .arg(css(button.background), css(button.foreground))
                 .arg(button.radius)
                 .arg(button.padding.top())
                 .arg(button.padding.left())
                 .arg(css(button.background.lighter(110)), css(button.background.darker(115)),
                      css(QColor(theme.scheme.onSurface.red(), theme.scheme.onSurface.green(),
                                 theme.scheme.onSurface.blue(), 31)),
                      css(disabled(theme.scheme.onSurface)))
                 .arg(cssFont(theme.text.labelLarge));
    // Flat push buttons are the text buttons: no fill, the primary colour, the hover tint.
    sheet +=
        QStringLiteral("QPushButton[flat=\"true\"] { background-color: transparent; color: %1; padding: 8px 12px; }\n"
                       "QPushButton[flat=\"true\"]:hover { background-color: %2; }\n"
                       "QPushButton[flat=\"true\"]:pressed { background-color: %3; }\n")
            .arg(css(theme.scheme.primary), css(theme.hoverColor), css(theme.splashColor));
    // The button of an action that destroys or cannot be undone.
    sheet += QStringLiteral("QPushButton[korvanRole=\"destructive\"] { background-color: %1; color: %2; }\n"
                            "QPushButton[korvanRole=\"destructive\"]:hover { background-color: %3; }\n"
                            "QPushButton[korvanRole=\"destructive\"]:pressed { background-color: %4; }\n")
                 .arg(css(theme.scheme.error), css(theme.scheme.onError), css(theme.scheme.error.lighter(110)),
                      css(theme.scheme.error.darker(115)));
    // A text button of such an action: the error colour on the surface, beside a filled answer that keeps things.
    sheet +=
        QStringLiteral("QPushButton[flat=\"true\"][korvanRole=\"destructive\"] { background-color: transparent;"
                       " color: %1; }\n"
                       "QPushButton[flat=\"true\"][korvanRole=\"destructive\"]:hover { background-color: %2; }\n"
                       "QPushButton[flat=\"true\"][korvanRole=\"destructive\"]:pressed { background-color: %3; }\n")
            .arg(css(theme.scheme.error), css(theme.hoverColor), css(theme.splashColor));
    sheet += QStringLiteral("QListView::item { border-radius: %1px; padding: 6px 8px; }\n"
                            "QListView::item:hover { background-color: %2; }\n"
                            "QListView::item:selected { background-color: %3; color: %4; }\n"
                            "QToolTip { background-color: %5; color: %6; border: none; padding: 4px; }\n")
                 .arg(tile.radius)
                 .arg(css(theme.hoverColor), css(tile.selectedTileColor), css(tile.selectedColor),
                      css(theme.scheme.surface), css(theme.text.titleLarge.color));
    return sheet + popupAndScrollRules(theme) + choiceRules(theme) + optionalRules(theme);
}

// The theme is marked before the palette changes: widgets that restyle on the palette change read the
// mark to know which theme they are under now.
void applyKorvanTheme(QApplication &application, const KorvanTheme &theme)
{
    (void)desktopIsDark(); // remembered while the desktop's palette is still the program's
    markTheme(application, theme);
    keepPalettePropagation();
    QApplication::setPalette(theme.palette);
    // Under the propagation switch Qt tells at most the windows on screen that the program's palette
    // changed, and the widgets inside keep the colours they were first polished with: each is told.
    QEvent changed(QEvent::ApplicationPaletteChange);
    for (QWidget *widget : QApplication::allWidgets())
        QCoreApplication::sendEvent(widget, &changed);
    QApplication::setFont(theme.text.bodyMedium.font);
    // Setting a style sheet polishes every widget again, even when it is the same text.
    if (application.styleSheet() != theme.styleSheet)
        application.setStyleSheet(theme.styleSheet);
}

void keepDefaultLook(QWidget &widget)
{
    widget.setPalette(QApplication::style()->standardPalette());
    widget.setAutoFillBackground(true);
}

bool desktopIsDark()
{
    std::optional<bool> &dark = rememberedDesktopDark();
    if (!dark)
        dark = paletteIsDark(QGuiApplication::palette());
    return *dark;
}

void desktopThemeChanged()
{
    // An empty palette gives the application back the desktop's colours.
    QGuiApplication::setPalette(QPalette());
    rememberedDesktopDark() = paletteIsDark(QGuiApplication::palette());
}

void applyKorvanTheme(QWidget &widget, const KorvanTheme &theme)
{
    markTheme(widget, theme);
    keepPalettePropagation();
    widget.setPalette(theme.palette);
    widget.setFont(theme.text.bodyMedium.font);
    widget.setStyleSheet(theme.styleSheet);
}

void keepOwnKorvanTheme(QWidget &widget, const KorvanTheme &theme)
{
    applyKorvanTheme(widget, theme);
    widget.setProperty(kOwnThemeProperty, true);
}

void takeOpenersTheme(QWidget &window)
{
    for (const QWidget *opener = window.parentWidget(); opener; opener = opener->parentWidget()) {
        if (opener->property(kOwnThemeProperty).toBool()) {
            keepOwnKorvanTheme(window,
                               opener->property(kThemeDarkProperty).toBool() ? korvanDarkTheme() : korvanLightTheme());
            return;
        }
    }
}

KorvanTextStyle tintedTextStyle(KorvanTextStyle style, const QColor &colour, bool bold)
{
    style.color = colour;
    if (bold)
        style.font.setBold(true);
    return style;
}

void applyTextStyle(QWidget &widget, const KorvanTextStyle &style)
{
    widget.setFont(style.font);
    if (!style.color.isValid())
        return;
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::Text, style.color);
    widget.setPalette(palette);
}

} // namespace korvan
