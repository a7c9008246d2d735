/*
 * Lets the user pick one file of a transport document and opens the attachment viewer on it. The
 * pick travels as an index into the document's attachments, from the clicked row through
 * chooseShippingDocumentFile to the viewer, so the list must keep the order of the attachments.
 * The dialog is skipped when there is nothing to choose between.
 */
#include "features/tickets/ui/shipping_document_files.h"

#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "features/attachments/attachments.h"
#include "features/tickets/ui/ticket_icons.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

QString fileSizeInKilobytes(qint64 bytes)
{
    // Divides as floating point to keep the fraction: 1536 bytes give "1.5 KB".
    return QString::number(double(bytes) / 1024.0, 'f', 1) + u" KB"_s;
}

ShippingDocumentFilesDialog::ShippingDocumentFilesDialog(const ShippingDocumentModel &document, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"shippingDocumentFilesDialog"_s);
    QVBoxLayout *column = buildDialogFrame(*this, u"Documenti di trasporto"_s);
    m_rows = new QListWidget(this);
    m_rows->setObjectName(u"shippingDocumentFiles"_s);
    m_rows->setIconSize(QSize(24, 24));
    const QColor text = palette().color(QPalette::Text);
    for (const AttachmentModel &file : document.attachments) {
        const bool pdf = file.extension.compare(u"pdf"_s, Qt::CaseInsensitive) == 0;
        auto *row = new QListWidgetItem(
            ticketIcon(pdf ? TicketIcon::pdf : TicketIcon::image, pdf ? QColor(0xE5, 0x39, 0x35) : text),
            file.name + u"\n"_s + fileSizeInKilobytes(file.fileSize), m_rows);
        row->setSizeHint(QSize(0, 48));
    }
    // Rows are appended in attachment order and never sorted here, so the row number is also the
    // attachment index. It is stored before accept(), since the caller reads it once the dialog
    // has ended.
    connect(m_rows, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_chosen = m_rows->row(item);
        accept();
    });
    column->addWidget(m_rows);
    auto *cancel = new QPushButton(u"Annulla"_s, this);
    // Keeps Enter from pressing this button by way of QDialog's automatic default.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(cancel, 0, Qt::AlignRight);
    resize(420, 360);
}

std::optional<int> chooseShippingDocumentFile(QWidget *parent, const ShippingDocumentModel &document)
{
    if (document.attachments.empty())
        return std::nullopt;
    if (document.attachments.size() == 1)
        return 0;
    OwnedDialog<ShippingDocumentFilesDialog> dialog(document, parent);
    // chosen() stays -1 until a row is clicked, so a dialog that ends without a pick counts as
    // cancelled.
    if (!dialog.run() || dialog->chosen() < 0)
        return std::nullopt;
    return dialog->chosen();
}

void openShippingDocumentFiles(QWidget *parent, const ShippingDocumentModel &document,
                               std::function<std::shared_ptr<AttachmentsBloc>(QString documentId)> holderFor,
                               const AttachmentServices &services)
{
    const std::optional<int> chosen = chooseShippingDocumentFile(parent, document);
    if (!chosen || !document.id || !holderFor)
        return;
    std::shared_ptr<AttachmentsBloc> holder = holderFor(*document.id);
    // A copy of its own for the viewer, which outlives this call and cannot rely on the caller's
    // document.
    std::vector<AttachmentModel> files(document.attachments.begin(), document.attachments.end());
    auto *viewer = new AttachmentViewerScreen(std::move(files), std::max(0, *chosen), viewerCallbacksOf(holder),
                                              services, pageOf(parent));
    deleteOnClose(viewer);
    // The lambda's shared pointer keeps the holder alive as long as the viewer, then closes it
    // when the viewer is destroyed.
    QObject::connect(viewer, &QObject::destroyed, [holder] { holder->close(); });
    viewer->showFullScreenPage();
}

} // namespace korvan
