#include "core/layout/app_version_label.h"

#include "core/theme/korvan_theme_context.h"

#include <QCoreApplication>

namespace korvan {

QString AppVersionLabel::shortVersion()
{
    // The program's version is the name and, after a plus sign, the build number.
    const QString name = QCoreApplication::applicationVersion().section(QLatin1Char('+'), 0, 0).trimmed();
    return name.isEmpty() ? QString() : QStringLiteral("v") + name;
}

AppVersionLabel::AppVersionLabel(bool compact, QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("appVersionLabel"));
    const QString version = shortVersion();
    if (!version.isEmpty())
        setText(compact ? version : QStringLiteral("Korvan %1").arg(version));
    // Made anew with the menu when the theme changes, so the colour can be set once.
    QColor colour = KorvanThemeContext::of(parent).theme().scheme.onSurface;
    colour.setAlphaF(0.5f);
    setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 500;").arg(colour.name(QColor::HexArgb)));
}

} // namespace korvan
