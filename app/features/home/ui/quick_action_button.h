#pragma once

#include "core/widgets/korvan_icons.h"

#include <QColor>
#include <QPushButton>

#include <functional>

namespace korvan {

// A rounded tile of the home page's quick actions: the icon over the bold label, both in the colour,
// on a light tint of it, in the shade that reads on the theme; compact tiles are smaller.
class QuickActionButton final : public QPushButton
{
    Q_OBJECT
public:
    QuickActionButton(KorvanIcon icon, const QString &label, const QColor &color, std::function<void()> onTap,
                      bool isCompact, QWidget *parent = nullptr);

    void setCompact(bool isCompact);
    [[nodiscard]] KorvanIcon glyph() const { return m_icon; }

private:
    // The shades are the theme's: drawn again whenever it changes.
    void restyle();

    KorvanIcon m_icon;
    QColor m_color;
};

} // namespace korvan
