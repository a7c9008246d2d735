#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

class QVariantAnimation;

namespace korvan {

// A round colour to pick, 42 across. The picked one has a black ring, a soft glow in its own colour
// and a white check; the change animates over 200 ms.
class ColorSwatch final : public QAbstractButton
{
    Q_OBJECT
public:
    // The colour is given as the stored text "#RRGGBB".
    explicit ColorSwatch(QString hex, QWidget *parent = nullptr);

    [[nodiscard]] const QString &hex() const { return m_hex; }
    [[nodiscard]] bool isPicked() const { return m_picked; }
    void setPicked(bool picked);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_hex;
    QColor m_colour;
    bool m_picked = false;
    // 0 unpicked, 1 picked; in between while the change animates.
    qreal m_emphasis = 0;
    QVariantAnimation *m_animation = nullptr;
};

} // namespace korvan
