#include "desktop_theme_double.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QWindow>

namespace korvan::testing {
namespace {

// The desktop's own style, but polishing the desktop's palette into the scheme in force.
class DesktopSchemeStyle final : public QProxyStyle
{
public:
    using QProxyStyle::polish;

    void setScheme(DesktopScheme scheme) { m_scheme = scheme; }

    void polish(QPalette &palette) override
    {
        QProxyStyle::polish(palette);
        if (m_scheme != DesktopScheme::dark)
            return;
        // What the platform theme gave, not a palette the program chose: no role counts as set.
        const QPalette::ResolveMask given = palette.resolveMask();
        palette = darkDesktopPalette();
        palette.setResolveMask(given);
    }

private:
    DesktopScheme m_scheme = DesktopScheme::light;
};

DesktopSchemeStyle &desktopStyle()
{
    static QPointer<DesktopSchemeStyle> style;
    if (!style) {
        // Without a base the proxy wraps the style the desktop picks; the application owns it.
        style = new DesktopSchemeStyle;
        QApplication::setStyle(style);
    }
    return *style;
}

} // namespace

QPalette darkDesktopPalette()
{
    QPalette palette(QColor(0x35, 0x35, 0x35), QColor(0x2b, 0x2b, 0x2b));
    const QColor text(0xee, 0xee, 0xee);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0xee, 0xee, 0xee, 0x80));
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xed));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xff));
    const QColor disabledText(0x80, 0x80, 0x80);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

void switchDesktopScheme(DesktopScheme scheme)
{
    desktopStyle().setScheme(scheme);
    // As Qt does on a platform theme change: the program's palette is resolved against the new one...
    QGuiApplication::setPalette(QGuiApplication::palette());
    // ...and every window, shown or not, is told.
    for (QWindow *window : QGuiApplication::allWindows()) {
        QEvent changed(QEvent::ThemeChange);
        QCoreApplication::sendEvent(window, &changed);
    }
}

} // namespace korvan::testing
