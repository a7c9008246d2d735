#pragma once

#include "core/widgets/dialogs/picker_item.h"

#include <QAbstractListModel>
#include <QHash>
#include <QIcon>

#include <vector>

namespace korvan {

// A picker's answer as a list model: the view asks only for the rows it lays out and paints, so an
// answer of 10,000 items costs what the rows in view cost. Icons and swatches are drawn when a row first
// shows them, once for each icon and colour.
class PickerItemModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // `iconColour` is the colour of an item's icon when the item names none, and of avatars' discs;
    // `onIconColour` that of an avatar's letter.
    void setItems(std::vector<PickerItem> items, QColor iconColour, QColor onIconColour = Qt::white);
    [[nodiscard]] const std::vector<PickerItem> &items() const { return m_items; }
    // True when every row has a second line or none has: the rows are then all of one height.
    [[nodiscard]] bool rowsOfOneShape() const;
    // Each item's text in bold (its second line keeps the list's own weight).
    void setBoldText(bool bold);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    [[nodiscard]] QIcon iconOf(const PickerItem &item) const;

    std::vector<PickerItem> m_items;
    QColor m_iconColour;
    QColor m_onIconColour;
    mutable QHash<QString, QIcon> m_icons;
    bool m_boldText = false;
};

} // namespace korvan
