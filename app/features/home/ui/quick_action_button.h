#pragma once

#include <QColor>
#include <QPushButton>

#include <functional>

namespace korvan {

// A rounded tile of the home page's quick actions: the icon over the bold label, both in the colour,
// on a light tint of it; compact tiles are smaller.
class QuickActionButton final : public QPushButton
{
    Q_OBJECT
public:
    QuickActionButton(const QPixmap &icon, const QString &label, const QColor &color, std::function<void()> onTap,
                      bool isCompact, QWidget *parent = nullptr);

    void setCompact(bool isCompact);

private:
    QColor m_color;
};

} // namespace korvan
