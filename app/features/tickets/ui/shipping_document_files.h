#pragma once

#include "features/tickets/models/shipping_document_model.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QListWidget;

namespace korvan {

class AttachmentsBloc;
struct AttachmentServices;

// The size of a stored file as the lists show it: kilobytes with one decimal ("1.5 KB").
[[nodiscard]] QString fileSizeInKilobytes(qint64 bytes);

// The files of a transport document, one row each (a PDF or a picture icon, the name, the size); a row
// picked closes it.
class ShippingDocumentFilesDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit ShippingDocumentFilesDialog(const ShippingDocumentModel &document, QWidget *parent = nullptr);

    [[nodiscard]] QListWidget *rows() const { return m_rows; }
    [[nodiscard]] int chosen() const { return m_chosen; }

private:
    QListWidget *m_rows = nullptr;
    int m_chosen = -1;
};

// Which of the document's files to open: the only one at once, else the one picked; none when cancelled.
[[nodiscard]] std::optional<int> chooseShippingDocumentFile(QWidget *parent, const ShippingDocumentModel &document);

// Opens the viewer on the document's files (read from the company's documents bucket) at the file chosen.
// Its actions go to a files holder of that document made for this viewer and closed with it.
void openShippingDocumentFiles(QWidget *parent, const ShippingDocumentModel &document,
                               std::function<std::shared_ptr<AttachmentsBloc>(QString documentId)> holderFor,
                               const AttachmentServices &services);

} // namespace korvan
