#pragma once

#include "core/widgets/korvan_icons.h"

#include <QAbstractButton>

namespace korvan {

// A circular icon button in a soft fill of the theme's primary colour, with a tooltip and no label.
class RoundActionButton final : public QAbstractButton
{
    Q_OBJECT
public:
    RoundActionButton(KorvanIcon icon, const QString &tooltip, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    KorvanIcon m_icon;
    bool m_hovered = false;
};

} // namespace korvan
