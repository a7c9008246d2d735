#include "core/widgets/card_list_view.h"

namespace korvan {

CardListView::CardListView(QWidget *parent) : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every card is laid out again for a new width.
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    // The cards lie on the page itself, as the other parts of the page do.
    viewport()->setAutoFillBackground(false);
}

void CardListView::setFooter(QWidget *footer, int room)
{
    m_footer = footer;
    m_room = room;
    footer->setParent(viewport());
    placeFooter();
}

void CardListView::updateGeometries()
{
    QListView::updateGeometries();
    placeFooter();
}

void CardListView::placeFooter()
{
    if (!m_footer || !model() || model()->rowCount() == 0)
        return;
    // Scrolling moves the drawing area's children with its content: the footer needs placing only here.
    const QRect last = visualRect(model()->index(model()->rowCount() - 1, 0));
    m_footer->setGeometry(0, last.bottom() + 1 - m_room - m_footer->height(), viewport()->width(), m_footer->height());
}

} // namespace korvan
