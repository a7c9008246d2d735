#pragma once

#include <QByteArray>
#include <QWidget>

namespace korvan {

// The two drawings of the logo: the light one for dark backgrounds and the dark one for light ones.
enum class KorvanLogoVariant { light, dark };
[[nodiscard]] QByteArray korvanLogoSvg(KorvanLogoVariant variant);

// The product logo at a given height, in the form that suits the theme in force; the width follows
// the drawing's proportions. In a window narrower than that it is drawn smaller, whole.
class KorvanLogoAuto final : public QWidget
{
    Q_OBJECT
public:
    explicit KorvanLogoAuto(qreal height, QWidget *parent = nullptr);

    [[nodiscard]] KorvanLogoVariant variant() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_height;
};

} // namespace korvan
