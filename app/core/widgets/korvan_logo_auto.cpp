/*
 * Builds the logo as SVG text and paints it centred in a widget. The text is made anew at each
 * paint from the variant the theme gives at that moment, so a repaint is enough to change its
 * form. sizeHint() sets the full size, and paintEvent() scales down from it.
 */
#include "core/widgets/korvan_logo_auto.h"

#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace korvan {

namespace {

using namespace Qt::Literals::StringLiterals;

// These must match the viewBox in korvanLogoSvg(), or sizeHint() gives the widget the wrong
// proportions.
constexpr qreal kLogoWidth = 300;
constexpr qreal kLogoHeight = 80;

} // namespace

QByteArray korvanLogoSvg(KorvanLogoVariant variant)
{
    // A bolt on the brand's blue tile and the word mark; only the word mark changes with the background.
    const QString word = variant == KorvanLogoVariant::light ? u"#FFFFFF"_s : u"#1F2933"_s;
    const QString svg = u"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 300 80' width='300' height='80'>"
                        "<rect x='4' y='4' width='72' height='72' rx='18' fill='%1'/>"
                        "<path d='M44 12L22 44h16l-4 24 24-34H42z' fill='#FFFFFF'/>"
                        "<text x='92' y='55' font-family='Poppins, sans-serif' font-size='40' font-weight='700' "
                        "letter-spacing='3' fill='%2'>KORVAN</text>"
                        "<rect x='94' y='64' width='60' height='4' rx='2' fill='%3'/></svg>"_s.arg(
                            QColor(kKorvanPrimary).name(), word, QColor(kKorvanAccent).name());
    return svg.toUtf8();
}

KorvanLogoAuto::KorvanLogoAuto(qreal height, QWidget *parent) : QWidget(parent), m_height(height)
{
    // The width may shrink below the hint but not grow past it; the height is fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

KorvanLogoVariant KorvanLogoAuto::variant() const
{
    return KorvanThemeContext::of(this).theme().scheme.dark ? KorvanLogoVariant::light : KorvanLogoVariant::dark;
}

QSize KorvanLogoAuto::sizeHint() const
{
    // A height of 40 gives 40 * 300 / 80 = 150 wide.
    return QSize(int(std::ceil(m_height * kLogoWidth / kLogoHeight)), int(std::ceil(m_height)));
}

QSize KorvanLogoAuto::minimumSizeHint() const
{
    return QSize(sizeHint().width() / 3, sizeHint().height());
}

void KorvanLogoAuto::paintEvent(QPaintEvent *)
{
    QSvgRenderer renderer(korvanLogoSvg(variant()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QSizeF drawn = QSizeF(sizeHint());
    // Bounding by the hint keeps the logo from growing. A 150 by 40 logo in a widget 50 wide is
    // drawn 50 by about 13.3, centred.
    drawn.scale(QSizeF(size()).boundedTo(drawn), Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn));
}

} // namespace korvan
