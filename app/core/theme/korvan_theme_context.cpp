#include "core/theme/korvan_theme_context.h"

#include "core/theme/korvan_theme_style.h"

#include <QCoreApplication>
#include <QVariant>
#include <QWidget>

namespace korvan {
namespace {

[[nodiscard]] const KorvanTheme &themeMarkedOn(const QObject *object)
{
    return object->property(kThemeDarkProperty).toBool() ? korvanDarkTheme() : korvanLightTheme();
}

} // namespace

KorvanThemeContext KorvanThemeContext::of(const QWidget *context)
{
    for (const QWidget *widget = context; widget; widget = widget->parentWidget()) {
        if (widget->property(kThemeDarkProperty).isValid())
            return KorvanThemeContext(themeMarkedOn(widget));
    }
    if (const QCoreApplication *application = QCoreApplication::instance())
        return KorvanThemeContext(themeMarkedOn(application));
    return KorvanThemeContext(korvanLightTheme());
}

QColor KorvanThemeContext::accent() const
{
    return m_theme->scheme.secondary;
}

QColor KorvanThemeContext::primary() const
{
    return m_theme->scheme.primary;
}

QColor KorvanThemeContext::surface() const
{
    return m_theme->scheme.surface;
}

QColor KorvanThemeContext::background() const
{
    const QColor &highest = m_theme->scheme.surfaceContainerHighest;
    return highest.isValid() ? highest : m_theme->scheme.surface;
}

QColor KorvanThemeContext::primaryText() const
{
    const QColor &title = m_theme->text.titleLarge.color;
    return title.isValid() ? title : m_theme->scheme.onSurface;
}

QColor KorvanThemeContext::secondaryText() const
{
    if (const QColor &body = m_theme->text.bodyMedium.color; body.isValid())
        return body;
    const QColor &variant = m_theme->scheme.onSurfaceVariant;
    return variant.isValid() ? variant : m_theme->scheme.onSurface;
}

const KorvanTextStyle &KorvanThemeContext::titleLarge() const
{
    return m_theme->text.titleLarge;
}

} // namespace korvan
