/*
 * Draws a member's initial on a disc, as a pixmap in given colours or as a widget in the theme's.
 * Both take the letter from staffInitial, so one name shows the same letter in either.
 */
#include "features/master_data/staff/ui/staff_avatar.h"

#include "core/theme/korvan_theme_context.h"
#include "core/widgets/initial_avatar.h"

#include <QPainter>

namespace korvan {

QString staffInitial(const QString &name)
{
    // Trimming comes first: " anna" gives "A", and a name of blanks alone gives the question mark.
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

QPixmap staffAvatarPixmap(const QString &name, int size, const QColor &fill, const QColor &text)
{
    return initialAvatarPixmap(staffInitial(name), size, fill, text);
}

StaffAvatar::StaffAvatar(const QString &name, int size, QWidget *parent) : QWidget(parent), m_name(name)
{
    setObjectName(QStringLiteral("staffAvatar"));
    // Equal fixed sides keep rect() square in any layout, so the badge stays round.
    setFixedSize(size, size);
}

void StaffAvatar::paintEvent(QPaintEvent *)
{
    // The theme in force when painted, so a change of theme needs no restyling.
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    QPainter painter(this);
    paintInitialAvatar(painter, rect(), staffInitial(m_name), theme.primary(), theme.theme().scheme.onPrimary);
}

} // namespace korvan
