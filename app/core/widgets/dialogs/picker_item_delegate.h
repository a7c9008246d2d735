#pragma once

#include <QStyledItemDelegate>

namespace korvan {

// Draws a picker's item: its text, and under it, when there is one, the second line in the theme's
// secondary text colour.
class PickerItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kSubtitleRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace korvan
