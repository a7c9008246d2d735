/*
 * Paints the logo circle by hand and lays two child widgets over it, the upload spinner and the
 * camera button. Its owner pushes in the picture bytes and the busy flags; the view itself loads
 * and saves nothing and only passes a click on as changeRequested.
 */
#include "features/company/ui/company_logo_view.h"

#include "core/theme/korvan_theme.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/progress_spinner.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The style sheet's radius of 17px is half of this, which makes the button round; the two have to
// change together.
constexpr int kCameraSize = 34;

} // namespace

CompanyLogoView::CompanyLogoView(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"companyLogo"_s);
    // The 8 extra points let the button reach past the circle: in the 128-point square it spans 94
    // to 128, while the circle ends at 119.
    setFixedSize(kDiameter + 8, kDiameter + 8);
    m_busy = new ProgressSpinner(40, QColor::fromRgba(kKorvanPrimary), this);
    // Centred on the circle, not on the widget: (120 - 40) / 2 puts its corner at 40 and its
    // middle at 60.
    m_busy->move((kDiameter - 40) / 2, (kDiameter - 40) / 2);
    m_busy->hide();
    m_camera = new QToolButton(this);
    m_camera->setObjectName(u"changeLogoButton"_s);
    m_camera->setToolTip(u"Cambia logo"_s);
    m_camera->setIcon(korvanIcon(KorvanIcon::photoCamera, Qt::white, 20));
    m_camera->setIconSize(QSize(20, 20));
    m_camera->setFixedSize(kCameraSize, kCameraSize);
    m_camera->setStyleSheet(u"QToolButton { border-radius: 17px; background: #007BFF; }"
                            u"QToolButton:disabled { background: #9E9E9E; }"_s);
    m_camera->move(width() - kCameraSize, height() - kCameraSize);
    connect(m_camera, &QToolButton::clicked, this, &CompanyLogoView::changeRequested);
}

void CompanyLogoView::setPicture(const QByteArray &bytes)
{
    // The owner may pass the same bytes at each of its renders; stopping here saves decoding and
    // repainting them.
    if (bytes == m_bytes)
        return;
    m_bytes = bytes;
    // Dropping the old picture first ensures that bytes which fail to decode do not leave the
    // former logo on show.
    m_picture = QPixmap();
    m_picture.loadFromData(bytes);
    update();
}

void CompanyLogoView::setBusy(bool uploading, bool saving)
{
    m_busy->setVisible(uploading);
    m_camera->setEnabled(!uploading && !saving);
}

void CompanyLogoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(1, 1, kDiameter - 2, kDiameter - 2);
    QPainterPath clip;
    clip.addEllipse(circle);
    // A grey veil and rim that read on a light and a dark page alike.
    painter.fillPath(clip, QColor(128, 128, 128, 40));
    if (!m_picture.isNull()) {
        painter.save();
        painter.setClipPath(clip);
        // The whole picture is kept and not cropped to fill: 400 by 200 becomes 118 by 59, with
        // the veil visible above and below.
        const QPixmap fitted = m_picture.scaled(circle.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap(circle.center() - QPointF(fitted.width() / 2.0, fitted.height() / 2.0), fitted);
        // Ends the clipping, which would otherwise cut off the outer half of the rim.
        painter.restore();
    } else {
        // A building: the placeholder of a company without a logo.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x9E9E9E));
        const QPointF centre = circle.center();
        painter.drawRect(QRectF(centre.x() - 22, centre.y() - 26, 26, 52));
        painter.drawRect(QRectF(centre.x() + 6, centre.y() - 8, 18, 34));
    }
    // The rim comes last so that it covers the edge of the picture.
    painter.setPen(QPen(QColor(128, 128, 128, 160), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
}

} // namespace korvan
