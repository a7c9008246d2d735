/*
 * Lays out attachment tiles in equal columns that fill the width, and reports clicks by position.
 * New files reuse the existing tiles, so a refresh creates or deletes only the difference in
 * count. The height asked of the layout and the placing of tiles rest on the same column and
 * aspect arithmetic, which must stay in step or the rows would be cut off or leave a gap.
 */
#include "features/attachments/ui/attachment_grid.h"

#include "features/attachments/ui/attachment_tile.h"

#include <algorithm>
#include <cmath>

namespace korvan {

AttachmentGrid::AttachmentGrid(AttachmentServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("attachmentGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AttachmentGrid::showFiles(const std::vector<AttachmentModel> &files, const std::vector<AttachmentModel> &selected)
{
    while (m_tiles.size() > files.size()) {
        delete m_tiles.back();
        m_tiles.pop_back();
    }
    while (m_tiles.size() < files.size()) {
        auto *tile = new AttachmentTile(m_services, this);
        // The captured index stays right because tiles are added and removed only at the end of
        // the vector.
        const int index = int(m_tiles.size());
        connect(tile, &AttachmentTile::opened, this, [this, index] { Q_EMIT opened(index); });
        connect(tile, &AttachmentTile::toggled, this, [this, index] { Q_EMIT toggled(index); });
        // Qt does not show a child added to a parent that is already visible, so each new tile is
        // shown explicitly.
        tile->setVisible(true);
        m_tiles.push_back(tile);
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        m_tiles[i]->setAttachment(files[i], std::ranges::find(selected, files[i]) != selected.end());
    place();
    // The row count may have changed, so the layout is told to ask for the height again.
    updateGeometry();
}

int AttachmentGrid::columnsFor(int width) const
{
    // Rounding up keeps tiles within the maximum: 500 pixels gives 512 / 162, so 4 columns of 116
    // pixels, while 636 gives exactly 4 of 150.
    return std::max(1, int(std::ceil(double(width + kSpacing) / (kMaxTileWidth + kSpacing))));
}

int AttachmentGrid::heightForWidth(int width) const
{
    if (m_tiles.empty())
        return 0;
    const int columns = columnsFor(width);
    const double tileWidth = double(width - kSpacing * (columns - 1)) / columns;
    const int rows = int((m_tiles.size() + columns - 1) / columns);
    // Five files at width 500 make 2 rows of 116 / 0.8 = 145 pixels plus one gap of 12, so 302.
    return int(std::ceil(rows * tileWidth / kAspect + (rows - 1) * kSpacing));
}

QSize AttachmentGrid::sizeHint() const
{
    const int width = 4 * kMaxTileWidth + 3 * kSpacing;
    return {width, heightForWidth(width)};
}

void AttachmentGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void AttachmentGrid::place()
{
    const int columns = columnsFor(width());
    const double tileWidth = double(width() - kSpacing * (columns - 1)) / columns;
    const double tileHeight = tileWidth / kAspect;
    for (std::size_t i = 0; i < m_tiles.size(); ++i) {
        const int column = int(i) % columns;
        const int row = int(i) / columns;
        m_tiles[i]->setGeometry(int(column * (tileWidth + kSpacing)), int(row * (tileHeight + kSpacing)),
                                int(tileWidth), int(tileHeight));
    }
}

} // namespace korvan
