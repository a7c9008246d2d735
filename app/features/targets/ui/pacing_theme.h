#pragma once

#include "features/targets/models/target_progress_model.h"
#include "features/targets/ui/pacing_icons.h"

#include <QColor>
#include <QString>

namespace korvan {

// How a pacing status looks on every target page and card.
struct PacingTheme
{
    QColor accent;
    QColor background;
    QColor border;
    QColor text;
    QString label;
    PacingIcon icon = PacingIcon::minus;

    [[nodiscard]] static const PacingTheme &of(TargetPacingStatus status);
    // "color: …; background: …; border: 1px solid …;" for a chip or a badge in this theme.
    [[nodiscard]] QString chipStyle() const;
};

// The reached green and the challenge's purple beside the pacing colours.
inline const QColor kReachedGreen = QColor(0xFF15803D);
inline const QColor kChallengePurple = QColor(0xFF7B1FA2);

// A real number with one decimal and a point: 2.5.
[[nodiscard]] QString oneDecimal(double value);

} // namespace korvan
