#pragma once

#include "core/theme/colour_contrast.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QItemSelectionModel>
#include <QRect>
#include <QWidget>

#include <algorithm>

namespace korvan::testing {

// A row of a list as the view draws it once selected, with its window the active one or not:
// a window behind another (a dialog over the register) draws its selection in the palette's inactive colours.
[[nodiscard]] inline QImage shownSelected(QAbstractItemView &view, const QModelIndex &index, bool windowActive)
{
    view.selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    view.window()->show();
    QApplication::setActiveWindow(windowActive ? view.window() : nullptr);
    QApplication::processEvents();
    return view.viewport()->grab(view.visualRect(index)).toImage();
}

// The strongest contrast between the background at a point of the picture and any pixel inside the text's area:
// the core of a glyph is drawn in the text's own colour, so a text that reads reaches 4.5:1 there.
[[nodiscard]] inline double textContrast(const QImage &picture, const QRect &textArea, QPoint backgroundAt)
{
    const QColor background = picture.pixelColor(backgroundAt);
    double strongest = 1;
    const QRect area = textArea.intersected(picture.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, contrastRatio(picture.pixelColor(x, y), background));
    }
    return strongest;
}

} // namespace korvan::testing
