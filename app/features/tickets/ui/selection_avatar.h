#pragma once

#include <QAbstractButton>
#include <QColor>

namespace korvan {

// The blue of a selected ticket: its avatar and the tint of its card.
inline const QColor kTicketSelectedBlue(0x21, 0x96, 0xF3);

// The selection control of a ticket card on a narrow window: a circle with the customer's initial, or a blue
// one with a white check mark while the ticket is selected. A card made for a changed selection grows its
// circle from nothing (300 ms), as one switching to the other.
class SelectionAvatar final : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(qreal grown READ grown WRITE setGrown)
public:
    static constexpr int kSide = 40;
    static constexpr int kGrowMs = 300;

    SelectionAvatar(const QString &letter, bool selected, bool grow, QWidget *parent = nullptr);

    [[nodiscard]] bool isSelected() const { return m_selected; }
    // How far the circle has grown, from 0 to 1.
    [[nodiscard]] qreal grown() const { return m_grown; }
    void setGrown(qreal grown);

    [[nodiscard]] QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected;
    qreal m_grown = 1;
};

} // namespace korvan
