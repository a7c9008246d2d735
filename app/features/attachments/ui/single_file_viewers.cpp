/*
 * Two dialogs that each fetch one stored file and show it, built on a common frame whose stacked
 * body holds a spinner, a message and then the viewer's own content page. The constructor builds
 * all the pages and then launches the download, and the end of the download decides which page
 * becomes current. Nothing else records progress: the loading and message queries read the stack's
 * current page. The dialog may be gone when a download ends, so each load checks for that before
 * touching a member.
 */
#include "features/attachments/ui/single_file_viewers.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "core/printing/pdf_support.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/attachments/ui/zoomable_image_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The bar of both viewers: an optional title and the close button.
QStackedWidget *buildViewer(QDialog &dialog, const QString &title, QLabel **message)
{
    deleteOnClose(&dialog);
    dialog.resize(900, 700);
    auto *column = new QVBoxLayout(&dialog);
    auto *bar = new QHBoxLayout;
    auto *heading = new PlainLabel(title, &dialog);
    heading->setObjectName(u"viewerHeading"_s);
    bar->addWidget(heading, 1);
    auto *close = new QPushButton(u"Chiudi"_s, &dialog);
    close->setObjectName(u"viewerClose"_s);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::close);
    bar->addWidget(close);
    column->addLayout(bar);
    auto *body = new QStackedWidget(&dialog);
    // The spinner has to be added first: a stacked widget shows its first page by default, and
    // both isLoading() methods take index 0 to mean that the download is still running.
    body->addWidget(centredProgressSpinner(40, body));
    *message = new PlainLabel(body);
    (*message)->setObjectName(u"viewerMessage"_s);
    (*message)->setAlignment(Qt::AlignCenter);
    (*message)->setWordWrap(true);
    body->addWidget(*message);
    column->addWidget(body, 1);
    return body;
}

} // namespace

ImageViewerWidget::ImageViewerWidget(QString storagePath, AttachmentServices services, QWidget *parent)
    : QDialog(parent), m_services(std::move(services))
{
    setObjectName(u"imageViewer"_s);
    m_body = buildViewer(*this, QString(), &m_message);
    m_message->setStyleSheet(u"color: #E53935;"_s);
    m_image = new ZoomableImageView(m_body);
    m_body->addWidget(m_image);
    // Launched last because load() can run to its end without suspending, as it does for an empty
    // path, and it then already needs m_body, m_message and m_image.
    launch(load(std::move(storagePath)));
}

bool ImageViewerWidget::isLoading() const
{
    return m_body->currentIndex() == 0;
}

QString ImageViewerWidget::messageText() const
{
    // The label keeps its text whichever page is current, so the text counts only while its page
    // is showing.
    return m_body->currentWidget() == m_message ? m_message->text() : QString();
}

QSize ImageViewerWidget::shownSize() const
{
    return m_image->shownSize();
}

QCoro::Task<> ImageViewerWidget::load(QString storagePath)
{
    QPointer<ImageViewerWidget> self(this);
    QImage image;
    try {
        // An empty path, a failed download and bytes that are no readable image all leave the
        // image null, so the three share one failure message below.
        if (!storagePath.isEmpty())
            image = QImage::fromData(co_await m_services.download(storagePath, Bucket::documents));
    } catch (const std::exception &) {
    }
    // This comes before any use of a member, since the dialog may have been destroyed during the
    // download.
    if (!self)
        co_return;
    if (image.isNull()) {
        m_message->setText(kFailure);
        m_body->setCurrentWidget(m_message);
        co_return;
    }
    m_image->showImage(image);
    m_body->setCurrentWidget(m_image);
}

PdfViewerWidget::PdfViewerWidget(QString storagePath, AttachmentServices services, QWidget *parent)
    : QDialog(parent), m_services(std::move(services))
{
    setObjectName(u"pdfViewer"_s);
    m_body = buildViewer(*this, u"Anteprima PDF"_s, &m_message);
    m_pdf = pdfSupport().createPane(m_body);
    m_body->addWidget(m_pdf->widget());
    launch(load(std::move(storagePath)));
}

bool PdfViewerWidget::isLoading() const
{
    return m_body->currentIndex() == 0;
}

QString PdfViewerWidget::messageText() const
{
    return m_body->currentWidget() == m_message ? m_message->text() : QString();
}

int PdfViewerWidget::pageCount() const
{
    return m_pdf->pageCount();
}

QCoro::Task<> PdfViewerWidget::load(QString storagePath)
{
    QPointer<PdfViewerWidget> self(this);
    QByteArray bytes;
    QString failure;
    try {
        // Thrown rather than handled here, so that a missing path takes the same route to the
        // message page as a failed download.
        if (storagePath.isEmpty())
            throw AppException(u"Nessun documento trovato"_s);
        bytes = co_await m_services.download(storagePath, Bucket::documents);
    } catch (const std::exception &error) {
        // Only the text is kept here; the widgets wait until the check below has shown that the
        // dialog still exists.
        failure = errorText(error);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        m_message->setText(u"Si è verificato un errore: "_s + failure);
        m_body->setCurrentWidget(m_message);
        co_return;
    }
    m_pdf->show(bytes);
    m_body->setCurrentWidget(m_pdf->widget());
}

} // namespace korvan
