#pragma once

#include "core/widgets/korvan_icons.h"

#include <QColor>

namespace korvan {

// How a reminder's channel is drawn wherever it appears: an orange ringing bell for a notification in
// the program, a blue envelope for e-mail.
inline QColor reminderChannelColour(bool push)
{
    return push ? QColor(0xFFFF9800) : QColor(0xFF2196F3);
}

inline KorvanIcon reminderChannelIcon(bool push)
{
    return push ? KorvanIcon::notificationsActive : KorvanIcon::email;
}

} // namespace korvan
