#include "core/widgets/chip_style.h"

#include "core/theme/korvan_theme_context.h"

#include <QPushButton>

namespace korvan {

void styleAsChip(QPushButton &chip)
{
    QPushButton *button = &chip;
    const auto restyle = [button] {
        const KorvanThemeContext theme = KorvanThemeContext::of(button);
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                           " border-radius: 16px; padding: 6px 14px; font-weight: normal; }"
                           " QPushButton:checked, QPushButton[chosen=\"true\"] { background: %3; color: %4;"
                           " border-color: %3; font-weight: bold; }")
                .arg(theme.primaryText().name(), theme.theme().divider.name(), theme.primary().name(),
                     theme.theme().scheme.onPrimary.name()));
    };
    restyle();
    followKorvanTheme(chip, restyle);
}

} // namespace korvan
