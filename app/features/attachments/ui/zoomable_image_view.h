#pragma once

#include <QGraphicsView>
#include <QImage>

class QGraphicsPixmapItem;

namespace korvan {

// A photo centred in an area that pans by dragging and zooms with the wheel; it fits the area when shown.
class ZoomableImageView final : public QGraphicsView
{
    Q_OBJECT
public:
    explicit ZoomableImageView(QWidget *parent = nullptr);

    // Turned clockwise by the quarter turns.
    void showImage(const QImage &image, int quarterTurns = 0);
    [[nodiscard]] QSize shownSize() const;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QGraphicsPixmapItem *m_item = nullptr;
};

} // namespace korvan
