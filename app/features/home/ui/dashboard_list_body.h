#pragma once

#include "core/blocs/list_cubit.h"

#include <QColor>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace korvan {

// Fills a list card's body for what its holder is doing: busy while the first rows load, "Errore di
// caricamento" after a failure (whatever rows are held: the error text itself is not for the shop), the
// empty text in italics. Answers true when the rows are to be drawn instead. Names its widgets
// prefix + "Busy", "Error", "Empty".
[[nodiscard]] bool fillListCardStatus(QVBoxLayout &body, QWidget &card, ListStatus status, bool empty,
                                      const QString &prefix, const QString &emptyText);

// A scrolling column in the body to which rows are added, with a thin line between two rows.
class CardRowList final
{
public:
    CardRowList(QVBoxLayout &body, QWidget &card);
    void add(QWidget *row);
    [[nodiscard]] QWidget *content() const { return m_content; }

private:
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
};

// A flat, clickable row of a card's list, named objectName.
[[nodiscard]] QPushButton *cardRow(const QString &objectName, QWidget *parent);
// A small framed badge: bold text in the hue's readable shade on a light tint of the hue.
[[nodiscard]] QLabel *colourBadge(const QString &text, const QColor &colour, QWidget *parent);

} // namespace korvan
