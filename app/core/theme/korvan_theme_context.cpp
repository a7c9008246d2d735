/*
 * Works out which of the two shared themes governs a widget, hands out its colours, and runs a
 * widget's own styling again when that answer changes. The answer rests on a dark-or-light mark, a
 * dynamic property that applyKorvanTheme sets on a widget or on the application. Each lookup reads
 * the marks afresh, while a context already obtained keeps the theme it found.
 */
#include "core/theme/korvan_theme_context.h"

#include "core/theme/korvan_theme_style.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace korvan {
namespace {

// The mark is only a flag, so the result is one of the two shared objects and not a copy;
// ThemeFollower relies on this to compare themes by address.
[[nodiscard]] const KorvanTheme &themeMarkedOn(const QObject *object)
{
    return object->property(kThemeDarkProperty).toBool() ? korvanDarkTheme() : korvanLightTheme();
}

// Watches its widget's palette and style changes and restyles it only when they bring another theme, as
// both also change when style sheets are polished.
class ThemeFollower final : public QObject
{
public:
    // Notes the theme now in force without calling restyle: the widget's first styling is left to
    // the caller.
    ThemeFollower(QWidget &widget, std::function<void()> restyle)
        : QObject(&widget),
          m_widget(widget),
          m_restyle(std::move(restyle)),
          m_drawn(&KorvanThemeContext::of(&widget).theme())
    {
        widget.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The program's palette reaches a widget only through its window once that window exists, while the
        // program's style sheet, which changes with the theme too, restyles every widget.
        const QEvent::Type type = event->type();
        const bool cue = type == QEvent::PaletteChange || type == QEvent::StyleChange;
        if (watched == &m_widget && cue) {
            const KorvanTheme *inForce = &KorvanThemeContext::of(&m_widget).theme();
            if (inForce != m_drawn) {
                // Stored before the call: a restyle that sets a style sheet or palette brings the
                // widget another such event at once, and with the old value still here it would
                // call itself again without end.
                m_drawn = inForce;
                m_restyle();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget &m_widget;
    std::function<void()> m_restyle;
    const KorvanTheme *m_drawn;
};

} // namespace

void followKorvanTheme(QWidget &widget, std::function<void()> restyle)
{
    new ThemeFollower(widget, std::move(restyle));
}

KorvanThemeContext KorvanThemeContext::of(const QWidget *context)
{
    for (const QWidget *widget = context; widget; widget = widget->parentWidget()) {
        // Tests that the mark exists, not that it is true: a light widget inside a dark page holds
        // false, and must still end the walk there.
        if (widget->property(kThemeDarkProperty).isValid())
            return KorvanThemeContext(themeMarkedOn(widget));
    }
    // A null context skips the loop and gets the program's theme.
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
    // The scheme's own background entry is not read here: without a highest container colour the
    // surface stands in.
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
    // Tries the body text colour, then the surface variant's, then onSurface, which is returned
    // even if invalid.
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
