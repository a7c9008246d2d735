/*
 * Maps each pacing status to one fixed set of colours, a label and an icon, and turns such a set
 * into a chip's style sheet. The sets do not follow the application's theme.
 */
#include "features/targets/ui/pacing_theme.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

const PacingTheme &PacingTheme::of(TargetPacingStatus status)
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. The values fill the fields by position: accent, background, border, text, label,
    // icon.
    static const PacingTheme inLineS2{QColor(0xFF15803D), QColor(0xFFDCFCE7),     QColor(0xFF86EFAC),
                                      QColor(0xFF14532D), u"In linea Sfidante"_s, PacingIcon::rocket};
    static const PacingTheme inLineS1{QColor(0xFF0D9488), QColor(0xFFCCFBF1),   QColor(0xFF5EEAD4),
                                      QColor(0xFF115E59), u"In linea Minimo"_s, PacingIcon::checkCircleOutline};
    static const PacingTheme recoverable{QColor(0xFFDB2777), QColor(0xFFFCE7F3), QColor(0xFFF9A8D4),
                                         QColor(0xFF831843), u"Da spingere"_s,   PacingIcon::bolt};
    static const PacingTheme critical{QColor(0xFFDC2626), QColor(0xFFFEE2E2), QColor(0xFFFCA5A5),
                                      QColor(0xFF7F1D1D), u"In ritardo"_s,    PacingIcon::warning};
    static const PacingTheme notSet{QColor(0xFF9E9E9E), QColor(0xFFF3F4F6), QColor(0xFFE5E7EB),
                                    QColor(0xFF374151), u"Non impostato"_s, PacingIcon::minus};
    switch (status) {
    case TargetPacingStatus::inLineS2:
        return inLineS2;
    case TargetPacingStatus::inLineS1:
        return inLineS1;
    case TargetPacingStatus::recoverable:
        return recoverable;
    case TargetPacingStatus::critical:
        return critical;
    case TargetPacingStatus::notSet:
        break;
    }
    // Serves notSet and any value the switch does not name.
    return notSet;
}

QString PacingTheme::chipStyle() const
{
    // Ends with a semicolon, so a caller can append further properties.
    return u"color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 2px 8px;"_s.arg(
        text.name(), background.name(), border.name());
}

QString oneDecimal(double value)
{
    // QString::number ignores the user's locale, so the separator is a point on an Italian system
    // too: 3 gives "3.0".
    return QString::number(value, 'f', 1);
}

} // namespace korvan
