#pragma once

#include "core/theme/korvan_theme.h"

#include <QColor>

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
    [[nodiscard]] const KorvanTheme &theme() const { return *m_theme; }

private:
    const KorvanTheme *m_theme;
};

} // namespace korvan
