/*
 * Shows one picture in a graphics scene that is dragged to pan and scaled by the wheel. The scene
 * and its single pixmap item are made once, and each new picture replaces the item's pixmap.
 */
#include "features/attachments/ui/zoomable_image_view.h"

#include <QGraphicsPixmapItem>
#include <QWheelEvent>

namespace korvan {

ZoomableImageView::ZoomableImageView(QWidget *parent) : QGraphicsView(parent)
{
    setScene(new QGraphicsScene(this));
    m_item = scene()->addPixmap(QPixmap());
    m_item->setTransformationMode(Qt::SmoothTransformation);
    setDragMode(ScrollHandDrag);
    setTransformationAnchor(AnchorUnderMouse);
    setFrameShape(NoFrame);
    setBackgroundBrush(Qt::transparent);
    setAlignment(Qt::AlignCenter);
    // The page takes the arrow keys; the area must not scroll with them.
    setFocusPolicy(Qt::NoFocus);
}

void ZoomableImageView::showImage(const QImage &image, int quarterTurns)
{
    const QImage turned = quarterTurns == 0 ? image : image.transformed(QTransform().rotate(90.0 * quarterTurns));
    m_item->setPixmap(QPixmap::fromImage(turned));
    // The scene rectangle does not shrink by itself, so it is set to the new picture; otherwise a
    // smaller one would keep the scroll range of its predecessor.
    scene()->setSceneRect(m_item->boundingRect());
    fit();
}

QSize ZoomableImageView::shownSize() const
{
    return m_item->pixmap().size();
}

void ZoomableImageView::wheelEvent(QWheelEvent *event)
{
    // One step in and one step out cancel, as 1.25 × 0.8 = 1.
    const double factor = event->angleDelta().y() > 0 ? 1.25 : 0.8;
    scale(factor, factor);
}

void ZoomableImageView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // Any resize drops the user's zoom and fits the whole picture again.
    fit();
}

void ZoomableImageView::fit()
{
    resetTransform();
    if (!m_item->pixmap().isNull())
        fitInView(m_item, Qt::KeepAspectRatio);
}

} // namespace korvan
