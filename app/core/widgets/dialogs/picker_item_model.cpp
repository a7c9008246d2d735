/*
 * Keeps the picker's items and turns them into text, font, tooltip and icon when the view asks for
 * a row. setItems replaces the whole answer under a model reset, while the icons drawn so far stay
 * in m_icons for the next answer as long as both colours are the same. data reaches iconOf, which
 * fills that cache on demand and is const, hence the mutable member.
 */
#include "core/widgets/dialogs/picker_item_model.h"

#include "core/widgets/dialogs/picker_item_delegate.h"
#include "core/widgets/initial_avatar.h"
#include "core/widgets/plain_label.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kSwatchSize = 16;
// Twice the 24 by 24 icon size that the picker's list sets.
constexpr int kAvatarSize = 48;

QIcon swatch(const QColor &colour)
{
    // A new pixmap has undefined content, so it is made transparent before the disc is drawn. The
    // inset of 1 on each side leaves a disc of 14 in the 16 and keeps its smoothed edge from being
    // cut.
    QPixmap pixmap(kSwatchSize, kSwatchSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(pixmap.rect().adjusted(1, 1, -1, -1));
    return QIcon(pixmap);
}

} // namespace

void PickerItemModel::setItems(std::vector<PickerItem> items, QColor iconColour, QColor onIconColour)
{
    beginResetModel();
    m_items = std::move(items);
    // Compared before the new colours are stored. The letter's colour is not part of an avatar's
    // key, so without the clearing an avatar in the old colour would be found again.
    if (iconColour != m_iconColour || onIconColour != m_onIconColour)
        m_icons.clear();
    m_iconColour = iconColour;
    m_onIconColour = onIconColour;
    endResetModel();
}

// Compares each row with the first. An empty list gives true without front() being called, as the
// predicate then never runs.
bool PickerItemModel::rowsOfOneShape() const
{
    return std::all_of(m_items.begin(), m_items.end(), [this](const PickerItem &item) {
        return item.subtitle.isEmpty() == m_items.front().subtitle.isEmpty();
    });
}

void PickerItemModel::setBoldText(bool bold)
{
    m_boldText = bold;
    // Without rows there is no valid index to report as changed.
    if (!m_items.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::FontRole});
}

int PickerItemModel::rowCount(const QModelIndex &parent) const
{
    // Items of a flat list have no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PickerItemModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PickerItem &item = m_items[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return item.text;
    case Qt::FontRole: {
        if (!m_boldText)
            return {};
        // Only the weight: the view's font gives the rest.
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    case PickerItemDelegate::kSubtitleRole:
        return item.subtitle;
    case Qt::ToolTipRole:
        return plainToolTip(item.subtitle.isEmpty() ? item.text : item.text + u"\n"_s + item.subtitle);
    case Qt::DecorationRole:
        // Without icon, colour or avatar the answer is an empty variant, so the row is laid out
        // without a decoration.
        return item.icon || item.colour.isValid() || !item.avatar.isEmpty() ? QVariant(iconOf(item)) : QVariant();
    default:
        return {};
    }
}

// An avatar goes before an icon and an icon before a swatch; an item with both icon and colour
// gets the icon in that colour. The key joins kind and colour, so a red swatch is
// "swatch#ffff0000", and rows with equal keys share one drawing.
QIcon PickerItemModel::iconOf(const PickerItem &item) const
{
    const QColor colour = item.colour.isValid() ? item.colour : m_iconColour;
    if (!item.avatar.isEmpty()) {
        const QString key = u"avatar"_s + item.avatar + colour.name(QColor::HexArgb);
        auto found = m_icons.find(key);
        if (found == m_icons.end())
            found = m_icons.insert(key, QIcon(initialAvatarPixmap(item.avatar, kAvatarSize, colour, m_onIconColour)));
        return *found;
    }
    const QString key = (item.icon ? QString::number(int(*item.icon)) : u"swatch"_s) + colour.name(QColor::HexArgb);
    auto found = m_icons.find(key);
    if (found == m_icons.end())
        found = m_icons.insert(key, item.icon ? korvanIcon(*item.icon, colour) : swatch(colour));
    return *found;
}

} // namespace korvan
