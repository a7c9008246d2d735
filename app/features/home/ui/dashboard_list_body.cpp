/*
 * Provides what the list cards have in common: a busy mark, failure or empty text in place of
 * rows, a scrolling column, and the look of a row and of a badge. A card calls fillListCardStatus
 * on its emptied body and stops when that answers false. On true it makes a CardRowList on the
 * same body and adds rows parented to content(). Nothing is kept here between two renders.
 */
#include "features/home/ui/dashboard_list_body.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/plain_label.h"
#include "features/home/ui/dashboard_card_frame.h"
#include "features/home/ui/home_colours.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

bool fillListCardStatus(QVBoxLayout &body, QWidget &card, ListStatus status, bool empty, const QString &prefix,
                        const QString &emptyText)
{
    // The status decides before the rows do: empty counts only once the status is ready, so
    // loading and error answer false even when rows are held.
    switch (status) {
    case ListStatus::initial:
    case ListStatus::loading:
        body.addWidget(cardBusy(prefix + u"Busy"_s, &card), 1, Qt::AlignCenter);
        return false;
    case ListStatus::error: {
        QLabel *message = cardMessage(prefix + u"Error"_s, &card);
        message->setText(u"Errore di caricamento"_s);
        message->setStyleSheet(u"color: %1;"_s.arg(errorColour(&card).name()));
        body.addWidget(message, 1, Qt::AlignCenter);
        return false;
    }
    case ListStatus::ready:
        break;
    }
    if (!empty)
        return true;
    QLabel *message = cardMessage(prefix + u"Empty"_s, &card);
    message->setText(emptyText);
    QFont italic = message->font();
    italic.setItalic(true);
    message->setFont(italic);
    // The colour is written into the style sheet as a fixed value, so a change of theme reaches it
    // only when the card renders again.
    message->setStyleSheet(u"color: %1;"_s.arg(KorvanThemeContext::of(&card).secondaryText().name()));
    body.addWidget(message, 1, Qt::AlignCenter);
    return false;
}

CardRowList::CardRowList(QVBoxLayout &body, QWidget &card)
{
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addStretch(1);
    body.addWidget(cardScroll(m_content, &card), 1);
}

// With only the stretch in the column the count is 1 and no line is drawn. A second row finds a
// count of 2: the line goes in at index 1, the row at index 2, and the stretch moves to 3.
void CardRowList::add(QWidget *row)
{
    // The stretch stays last, so the rows keep to the top of a short list.
    if (m_column->count() > 1) {
        auto *line = new QFrame(m_content);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setStyleSheet(u"color: rgba(128,128,128,60);"_s);
        m_column->insertWidget(m_column->count() - 1, line);
    }
    m_column->insertWidget(m_column->count() - 1, row);
}

QPushButton *cardRow(const QString &objectName, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setObjectName(objectName);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    return row;
}

QLabel *colourBadge(const QString &text, const QColor &hue, QWidget *parent)
{
    // The text takes the shade of the hue that reads on the page; the tint keeps the hue itself.
    const QColor colour = readableHue(hue, parent);
    auto *badge = new PlainLabel(text, parent);
    badge->setObjectName(u"dashboardBadge"_s);
    // The numbered places are filled in order: %1, used for both text and border, then the three
    // channels of the hue. An alpha of 30 out of 255 makes a tint of about 12%.
    badge->setStyleSheet(
        u"QLabel { color: %1; background: rgba(%2,%3,%4,30); border: 1px solid %1; "
        "border-radius: 4px; padding: 1px 4px; font-weight: bold; font-size: 11px; }"_s.arg(colour.name())
            .arg(hue.red())
            .arg(hue.green())
            .arg(hue.blue()));
    return badge;
}

} // namespace korvan
