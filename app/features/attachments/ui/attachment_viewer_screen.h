#pragma once

#include "features/attachments/models/attachment_model.h"
#include "features/attachments/ui/attachment_services.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QStackedWidget;
class QToolButton;
class QPushButton;

namespace korvan {

class PdfPane;
class ZoomableImageView;

// What the viewer reports; its opener turns each into an event of its holder.
struct ViewerCallbacks
{
    std::function<void(const AttachmentModel &before, const QString &newName)> onRename;
    std::function<void(const AttachmentModel &file)> onDelete;
    std::function<void(const AttachmentModel &file, AttachmentViewMode mode)> onViewModeChanged;
    // A stored rotation: the file as it was turned, and as it is now.
    std::function<void(const AttachmentModel &before, const AttachmentModel &turned)> onUpdated;
};

// A record's files one at a time over the whole window: photos cropped or whole, turned and stored turned,
// PDFs page by page; the previous and next file by the arrow keys or the buttons at the edges.
class AttachmentViewerScreen final : public QDialog
{
    Q_OBJECT
public:
    AttachmentViewerScreen(std::vector<AttachmentModel> files, int startIndex, ViewerCallbacks callbacks,
                           AttachmentServices services, QWidget *parent = nullptr);
    ~AttachmentViewerScreen() override;

    // Opens over the whole window without waiting.
    void showFullScreenPage();

    [[nodiscard]] int currentIndex() const { return m_index; }
    [[nodiscard]] const std::vector<AttachmentModel> &items() const { return m_items; }
    [[nodiscard]] const AttachmentModel &current() const { return m_items[std::size_t(m_index)]; }
    [[nodiscard]] bool isShowingCrop() const { return m_showCrop; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] int quarterTurns() const { return m_quarterTurns; }
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString positionText() const;
    [[nodiscard]] QString badgeText() const;
    [[nodiscard]] QString bodyText() const;
    [[nodiscard]] bool canToggleCrop() const;
    [[nodiscard]] QToolButton *button(const QString &objectName) const;

    // The proposed name of the shown file when saved to disk.
    [[nodiscard]] QString downloadName() const;

    void changeFile(int index);
    void toggleCrop();
    void rotate();
    QCoro::Task<> saveRotation();
    void downloadCurrentFile();
    void showRenameDialog();
    void confirmDelete();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    [[nodiscard]] static bool initialShowCrop(const AttachmentModel &file);
    [[nodiscard]] std::optional<QString> activePath() const;
    QCoro::Task<> loadFile();
    void showBytes(const QByteArray &bytes);
    void renderChrome();
    void renderBody();
    void replaceCurrent(AttachmentModel file);

    std::vector<AttachmentModel> m_items;
    int m_index = 0;
    ViewerCallbacks m_callbacks;
    AttachmentServices m_services;
    bool m_showCrop = false;
    bool m_loading = true;
    bool m_savingRotation = false;
    std::optional<QString> m_error;
    std::optional<QByteArray> m_bytes;
    quint64 m_loadGeneration = 0;
    int m_quarterTurns = 0;
    QHash<QString, QByteArray> m_cache;

    QLabel *m_title = nullptr;
    QLabel *m_position = nullptr;
    QLabel *m_badge = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_message = nullptr;
    ZoomableImageView *m_image = nullptr;
    PdfPane *m_pdf = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
};

} // namespace korvan
