/*
 * Styles push buttons as chips through a style sheet rebuilt from the current theme. A chip starts
 * with a sheet whose selectors react to checked and chosen; once it has a highlight amount, a
 * sheet computed from that amount replaces it. The amount is stored on the button itself, so a
 * restyle after a theme change finds it again.
 */
#include "core/widgets/chip_style.h"

#include "core/theme/korvan_theme_context.h"

#include <QPushButton>
#include <QVariant>

#include <algorithm>

namespace korvan {

namespace {

constexpr auto kHighlightProperty = "chipHighlight";

void restyleChip(QPushButton &chip)
{
    const KorvanThemeContext theme = KorvanThemeContext::of(&chip);
    const QColor primary = theme.primary();
    const QColor onPrimary = theme.theme().scheme.onPrimary;
    const QVariant highlight = chip.property(kHighlightProperty);
    // No amount was ever set: the sheet's own selectors choose the look. An amount of 0 is a valid
    // value and goes to the computed sheet below, which has no checked or chosen rule.
    if (!highlight.isValid()) {
        chip.setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                           " border-radius: 16px; padding: 6px 14px; font-weight: normal; }"
                           " QPushButton:checked, QPushButton[chosen=\"true\"] { background: %3; color: %4;"
                           " border-color: %3; font-weight: bold; }")
                .arg(theme.primaryText().name(), theme.theme().divider.name(), primary.name(), onPrimary.name()));
        return;
    }
    const qreal amount = std::clamp(highlight.toReal(), 0.0, 1.0);
    const bool filled = amount >= 0.5;
    // Only the fill fades, through its alpha: an amount of 0.5 gives 128 of 255, and from there on
    // the text, border and weight are the chosen ones.
    const QString fill = QStringLiteral("rgba(%1, %2, %3, %4)")
                             .arg(primary.red())
                             .arg(primary.green())
                             .arg(primary.blue())
                             .arg(qRound(amount * 255));
    chip.setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                      " border-radius: 16px; padding: 6px 14px; font-weight: %4; }")
                           .arg(fill, filled ? onPrimary.name() : theme.primaryText().name(),
                                filled ? primary.name() : theme.theme().divider.name(),
                                filled ? QStringLiteral("bold") : QStringLiteral("normal")));
}

} // namespace

void styleAsChip(QPushButton &chip)
{
    QPushButton *button = &chip;
    restyleChip(chip);
    followKorvanTheme(chip, [button] { restyleChip(*button); });
}

void setChipHighlight(QPushButton &chip, qreal amount)
{
    chip.setProperty(kHighlightProperty, amount);
    restyleChip(chip);
}

} // namespace korvan
