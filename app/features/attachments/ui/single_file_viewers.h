#pragma once

#include "features/attachments/ui/attachment_services.h"

#include <QDialog>

class QLabel;
class QStackedWidget;

namespace korvan {

class PdfPane;
class ZoomableImageView;

// One stored photo of the bucket "documents", without navigation: a close button over a pan-and-zoom area.
class ImageViewerWidget final : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kFailure = QStringLiteral("Errore durante l'apertura dell'immagine");

    ImageViewerWidget(QString storagePath, AttachmentServices services, QWidget *parent = nullptr);

    [[nodiscard]] bool isLoading() const;
    [[nodiscard]] QString messageText() const;
    [[nodiscard]] QSize shownSize() const;

private:
    QCoro::Task<> load(QString storagePath);

    AttachmentServices m_services;
    QStackedWidget *m_body = nullptr;
    QLabel *m_message = nullptr;
    ZoomableImageView *m_image = nullptr;
};

// One stored PDF of the bucket "documents", page by page under the bar "Anteprima PDF".
class PdfViewerWidget final : public QDialog
{
    Q_OBJECT
public:
    PdfViewerWidget(QString storagePath, AttachmentServices services, QWidget *parent = nullptr);

    [[nodiscard]] bool isLoading() const;
    [[nodiscard]] QString messageText() const;
    [[nodiscard]] int pageCount() const;

private:
    QCoro::Task<> load(QString storagePath);

    AttachmentServices m_services;
    QStackedWidget *m_body = nullptr;
    QLabel *m_message = nullptr;
    PdfPane *m_pdf = nullptr;
};

} // namespace korvan
