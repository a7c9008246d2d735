#pragma once

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

namespace korvan::testing {

// The shown widgets of page that reach past its right edge, and the scroll areas in it that scroll
// sideways: at the narrowest window either hides part of what the page shows. Each is named with its
// class, object name and how far right it reaches, so a failure says what to look at.
inline QStringList pastTheRightEdge(const QWidget &page)
{
    QStringList past;
    for (const QWidget *child : page.findChildren<QWidget *>()) {
        if (child->isWindow() || !child->isVisibleTo(&page) || child->width() == 0)
            continue;
        const int right = child->mapTo(&page, QPoint(child->width(), 0)).x();
        if (right > page.width())
            past.append(QStringLiteral("%1 '%2' reaches %3")
                            .arg(QString::fromLatin1(child->metaObject()->className()), child->objectName())
                            .arg(right));
    }
    for (const QAbstractScrollArea *scroll : page.findChildren<QAbstractScrollArea *>())
        if (scroll->isVisibleTo(&page) && scroll->horizontalScrollBar()->maximum() > 0)
            past.append(QStringLiteral("%1 '%2' scrolls sideways")
                            .arg(QString::fromLatin1(scroll->metaObject()->className()), scroll->objectName()));
    return past;
}

} // namespace korvan::testing
