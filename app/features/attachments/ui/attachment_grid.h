#pragma once

#include "features/attachments/models/attachment_model.h"
#include "features/attachments/ui/attachment_services.h"

#include <QWidget>

#include <vector>

namespace korvan {

class AttachmentTile;

// The card's files in tiles at most 150 pixels wide, 12 apart, four wide for five high; as tall as its
// rows (the form around it scrolls). Tiles are kept by position and handed the file now at that position.
class AttachmentGrid final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxTileWidth = 150;
    static constexpr int kSpacing = 12;
    static constexpr double kAspect = 0.8;

    explicit AttachmentGrid(AttachmentServices services, QWidget *parent = nullptr);

    void showFiles(const std::vector<AttachmentModel> &files, const std::vector<AttachmentModel> &selected);

    [[nodiscard]] const std::vector<AttachmentTile *> &tiles() const { return m_tiles; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void opened(int index);
    void toggled(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int columnsFor(int width) const;
    void place();

    AttachmentServices m_services;
    std::vector<AttachmentTile *> m_tiles;
};

} // namespace korvan
