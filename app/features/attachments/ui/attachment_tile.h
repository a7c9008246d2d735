#pragma once

#include "core/widgets/korvan_icons.h"
#include "features/attachments/models/attachment_model.h"
#include "features/attachments/ui/attachment_services.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include <optional>
#include <vector>

namespace korvan {

// One file of the card's grid: its thumbnail over its name, a check mark in the top right corner, a
// "Bozza" badge while it is not uploaded and a "PDF" badge on a PDF's page. The thumbnail is fetched the
// first time the tile is painted, so a long list loads only what is seen.
// A badge over a tile's picture: its text on its colour, after a glyph when it has one.
struct TileBadge
{
    QString text;
    QColor colour;
    std::optional<KorvanIcon> icon;

    bool operator==(const TileBadge &) const = default;
};

class AttachmentTile final : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kDraftBadge = QStringLiteral("Bozza");
    static inline const QString kPdfBadge = QStringLiteral("PDF");
    static constexpr int kLongPressMs = 500;

    AttachmentTile(AttachmentServices services, QWidget *parent = nullptr);

    // A tile handed another file (tiles are reused by position) fetches its picture again.
    void setAttachment(const AttachmentModel &attachment, bool selected);

    [[nodiscard]] const AttachmentModel &attachment() const { return m_attachment; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] QWidget *spinner() const { return m_spinner; }
    [[nodiscard]] bool hasPicture() const { return !m_encoded.isEmpty(); }
    [[nodiscard]] QRect markRect() const;
    // The badges the tile draws, top first.
    [[nodiscard]] std::vector<TileBadge> badges() const;

Q_SIGNALS:
    void opened();
    void toggled();
    // The picture arrived, or it is known there will be none.
    void loaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> load();
    void startSpinner();
    void placeSpinner();
    [[nodiscard]] const QPixmap &coverFor(QSize size);
    [[nodiscard]] static bool sameContent(const AttachmentModel &a, const AttachmentModel &b);

    AttachmentServices m_services;
    AttachmentModel m_attachment;
    bool m_hasAttachment = false;
    bool m_selected = false;
    bool m_loading = true;
    bool m_loadStarted = false;
    quint64 m_generation = 0;
    // The thumbnail as it came, and the picture painted from it at the tile's size.
    QByteArray m_encoded;
    QPixmap m_picture;
    QElapsedTimer m_pressed;
    // Turns while the picture loads; a child, so it dies with the tile.
    QWidget *m_spinner = nullptr;
};

} // namespace korvan
