#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

class QToolButton;
class QWidget;

namespace korvan {

// The icons only the files card, its viewer and its dialogs draw; the common ones come from KorvanIcon.
enum class AttachmentIcon {
    image,
    file,
    folder,
    addPhoto,
    qrCode,
    download,
    rotateLeft,
    rotateRight,
    previous,
    next,
    crop
};

[[nodiscard]] QPixmap attachmentIconPixmap(AttachmentIcon icon, int size, const QColor &colour);
[[nodiscard]] QIcon attachmentIcon(AttachmentIcon icon, const QColor &colour, int size = 24);
// A flat icon button with its tooltip, found by its object name.
[[nodiscard]] QToolButton *attachmentIconButton(const QIcon &icon, const QString &tip, const QString &name,
                                                QWidget *parent);

inline const QColor kPdfRed = QColor(0xFFE53935);
inline const QColor kImageBlue = QColor(0xFF1E88E5);
inline const QColor kDraftOrange = QColor(0xFFFB8C00);
inline const QColor kDownloadTeal = QColor(0xFF00897B);

} // namespace korvan
