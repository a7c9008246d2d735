#include "features/master_data/staff/ui/staff_avatar.h"

#include "core/theme/korvan_theme_context.h"

namespace korvan {

QString staffInitial(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

StaffAvatar::StaffAvatar(const QString &name, int size, QWidget *parent) : QLabel(staffInitial(name), parent)
{
    setObjectName(QStringLiteral("staffAvatar"));
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    const auto restyle = [this, size] {
        const KorvanThemeContext theme = KorvanThemeContext::of(this);
        setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px; font-weight: bold;")
                          .arg(theme.primary().name(), theme.theme().scheme.onPrimary.name())
                          .arg(size / 2));
    };
    restyle();
    followKorvanTheme(*this, restyle);
}

} // namespace korvan
