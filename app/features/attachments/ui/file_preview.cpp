/*
 * Builds the label shown above a name field by trying to decode the bytes into a picture, and
 * falls back to an icon when there are no bytes, the type has no preview or decoding fails.
 */
#include "features/attachments/ui/file_preview.h"

#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "features/attachments/export/pdf_pages.h"
#include "features/attachments/ui/attachment_icons.h"
#include "features/attachments/ui/quick_rename_dialog.h"
#include "features/attachments/ui/thumbnail_loader.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kIconSide = 80;
constexpr int kBoxWidth = 380;

} // namespace

QLabel *filePreview(const std::optional<QByteArray> &bytes, const QString &extension, QWidget *parent)
{
    auto *label = new PlainLabel(parent);
    label->setObjectName(u"filePreview"_s);
    label->setAlignment(Qt::AlignCenter);
    // Callers may pass the extension with or without its dot and in any case: ".PDF" becomes
    // "pdf".
    const QString ext = QString(extension).remove(u'.').toLower();
    const bool pdf = isPdfExtension(ext);
    QImage picture;
    if (bytes && pdf)
        picture = renderFirstPdfPage(*bytes, kThumbnailWidth).value_or(QImage());
    else if (bytes && (ext == u"jpg"_s || ext == u"jpeg"_s || ext == u"png"_s))
        picture = QImage::fromData(*bytes);
    if (!picture.isNull()) {
        // The picture is scaled to touch the box on one side, so small ones are enlarged; 760 by
        // 200, limited by the width, becomes 380 by 100.
        const QSize box(kBoxWidth, QuickRenameDialog::kPreviewHeight - 10);
        label->setPixmap(QPixmap::fromImage(picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        label->setProperty("showsPicture", true);
        return label;
    }
    label->setPixmap(pdf ? korvanIconPixmap(KorvanIcon::pictureAsPdf, kIconSide, kPdfRed)
                         : attachmentIconPixmap(AttachmentIcon::file, kIconSide, kImageBlue));
    label->setProperty("showsPicture", false);
    return label;
}

} // namespace korvan
