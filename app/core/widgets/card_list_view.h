#pragma once

#include <QListView>
#include <QPointer>

namespace korvan {

// A list of cards that its delegate paints: no frame, scrolled by the pixel, no row selection, the page
// showing through, the pointer lit over every card. A widget may follow the last card (a progress wheel
// while more pages may come): the delegate leaves room for it under the last card, and the view keeps it
// there as the cards are laid out and scrolled.
class CardListView final : public QListView
{
    Q_OBJECT
public:
    explicit CardListView(QWidget *parent = nullptr);

    // Keeps `footer` (made a child of the drawing area, of a fixed height, shown or hidden by its owner) across
    // the whole width, its bottom `room` above the last row's bottom: the delegate makes that row as much
    // taller as the footer and the room take.
    void setFooter(QWidget *footer, int room);

protected:
    void updateGeometries() override;

private:
    void placeFooter();

    QPointer<QWidget> m_footer;
    int m_room = 0;
};

} // namespace korvan
