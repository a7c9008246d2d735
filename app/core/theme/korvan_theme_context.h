#pragma once

#include "core/theme/korvan_theme.h"

#include <QColor>

#include <functional>

class QWidget;

namespace korvan {

// The theme accessors through which screens take their colours and the title style.
class KorvanThemeContext final
{
public:
    explicit KorvanThemeContext(const KorvanTheme &theme) : m_theme(&theme) {}

    // The theme in force for the widget: the nearest one applied to it or an ancestor, else the one
    // applied to the program, else the light theme.
    [[nodiscard]] static KorvanThemeContext of(const QWidget *context);

    [[nodiscard]] QColor accent() const;
    [[nodiscard]] QColor primary() const;
    [[nodiscard]] QColor surface() const;
    [[nodiscard]] QColor background() const;
    [[nodiscard]] QColor primaryText() const;
    [[nodiscard]] QColor secondaryText() const;
    [[nodiscard]] const KorvanTextStyle &titleLarge() const;
    [[nodiscard]] const KorvanRoleColours &roles() const { return m_theme->roles; }
    [[nodiscard]] const KorvanTheme &theme() const { return *m_theme; }

private:
    const KorvanTheme *m_theme;
};

// For a widget that bakes the theme's colours into style sheets or icons: calls restyle whenever the
// theme in force for it changes (a theme applied above it, or the widget moved under another theme).
// The palette or style change that comes with every such change is the cue; the restyle lasts as long as
// the widget.
void followKorvanTheme(QWidget &widget, std::function<void()> restyle);

} // namespace korvan
