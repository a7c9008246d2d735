#include "core/layout/app_version_label.h"

namespace korvan {

QString AppVersionLabel::version()
{
    return QStringLiteral(KORVAN_APP_VERSION);
}

AppVersionLabel::AppVersionLabel(bool compact, QWidget *parent)
    : QLabel(compact ? QStringLiteral("v%1").arg(version()) : QStringLiteral("Versione %1").arg(version()), parent)
{
    setObjectName(QStringLiteral("appVersionLabel"));
    setStyleSheet(QStringLiteral("color: gray; font-size: 11px;"));
}

} // namespace korvan
