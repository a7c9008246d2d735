#pragma once

#include "features/master_data/providers/models/provider_model.h"

#include <QStyledItemDelegate>

// The list's one column answers the whole provider, which the delegate draws.
Q_DECLARE_METATYPE(korvan::ProviderModel)

namespace korvan {

// Draws a provider row: the name in bold (grey and struck through when inactive), its roles as small
// chips in their colours (beside the name on a wide list, under it on a narrow one), a forward arrow,
// and a thin divider under it. The model answers the provider as the cell's display value.
class ProviderRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Wider than this, a row has its chips beside the name.
    static constexpr int kWideWidth = 800;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace korvan
