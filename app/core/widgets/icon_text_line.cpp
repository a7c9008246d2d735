/*
 * Builds a row widget holding a fixed-size icon and a wrapping label, and hands back both so the
 * caller can place the row and change the text later.
 */
#include "core/widgets/icon_text_line.h"

#include "core/widgets/plain_label.h"

#include <QHBoxLayout>

namespace korvan {

namespace {

constexpr int kIconSize = 16;

} // namespace

IconTextLine iconTextLine(KorvanIcon icon, const QColor &iconColour, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto *mark = new PlainLabel(row);
    mark->setObjectName(QStringLiteral("lineIcon"));
    setIconPixmap(*mark, icon, kIconSize, iconColour);
    mark->setFixedSize(kIconSize, kIconSize);
    line->addWidget(mark, 0, Qt::AlignTop);
    auto *label = new PlainLabel(text, row);
    label->setWordWrap(true);
    // The stretch gives the label all the width the icon leaves, which decides where its text
    // wraps.
    line->addWidget(label, 1);
    return {.row = row, .text = label};
}

} // namespace korvan
