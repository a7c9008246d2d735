#include "features/tickets/ui/shipping_document_files.h"

#include "core/widgets/dialogs/dialog_frame.h"
#include "features/attachments/attachments_module.h"
#include "features/attachments/export/pdf_pages.h"
#include "features/attachments/ui/attachment_icons.h"
#include "features/attachments/ui/attachment_services.h"
#include "features/attachments/ui/attachment_viewer_screen.h"
#include "features/attachments/ui/viewer_events.h"

#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

ShippingFilesChoice::ShippingFilesChoice(const QList<AttachmentModel> &files, QWidget *parent)
    : QDialog(parent)
{
    QVBoxLayout *column = buildDialogFrame(*this, u"Documenti della spedizione"_s);
    m_rows = new QListWidget(this);
    m_rows->setObjectName(u"shippingFiles"_s);
    for (const AttachmentModel &file : files) {
        const bool pdf = isPdfExtension(file.extension);
        auto *row = new QListWidgetItem(
            attachmentIcon(pdf ? AttachmentIcon::pdf : AttachmentIcon::image, pdf ? kPdfRed : kImageBlue),
            file.name + u"  ·  "_s + kilobytesText(file.fileSize), m_rows);
        row->setToolTip(file.name);
    }
    column->addWidget(m_rows);
    connect(m_rows, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        m_chosen = m_rows->row(item);
        accept();
    });
    connect(m_rows, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_chosen = m_rows->row(item);
        accept();
    });
}

QString ShippingFilesChoice::kilobytesText(qint64 bytes)
{
    return QString::number(double(bytes) / 1024.0, 'f', 1) + u" KB"_s;
}

void openShippingDocumentFiles(QWidget *parent, const ShippingDocumentModel &document)
{
    if (document.attachments.isEmpty())
        return;
    int start = 0;
    if (document.attachments.size() > 1) {
        ShippingFilesChoice choice(document.attachments, parent);
        if (choice.exec() != QDialog::Accepted || !choice.chosen())
            return;
        start = std::max(0, *choice.chosen());
    }
    std::vector<AttachmentModel> files(document.attachments.begin(), document.attachments.end());
    auto *viewer = new AttachmentViewerScreen(
        std::move(files), start,
        viewerEventsTo(makeAttachmentsBloc(document.id, AttachmentParentType::shippingDocument)),
        attachmentServicesFromRegistry(), parent ? parent->window() : nullptr);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->showFullScreenPage();
}

} // namespace korvan
