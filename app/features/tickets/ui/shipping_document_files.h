#pragma once

#include "features/tickets/models/shipping_document_model.h"

#include <QDialog>

#include <optional>

class QListWidget;

namespace korvan {

// The files of a transport document, one row each: a PDF or image icon, the name and the size in KB.
// Choosing a row closes the dialog with that file's index.
class ShippingFilesChoice final : public QDialog
{
    Q_OBJECT
public:
    explicit ShippingFilesChoice(const QList<AttachmentModel> &files, QWidget *parent = nullptr);

    [[nodiscard]] std::optional<int> chosen() const { return m_chosen; }
    [[nodiscard]] QListWidget *rows() const { return m_rows; }

    // "1.5 KB" for 1536 bytes: the size in kilobytes with one decimal.
    [[nodiscard]] static QString kilobytesText(qint64 bytes);

private:
    QListWidget *m_rows = nullptr;
    std::optional<int> m_chosen;
};

// Opens the stored files of a ticket's transport document in the attachment viewer: the only one at once,
// else after the choice. The viewer's renames, deletions and view modes go to a files holder of the
// document's own, so it works wherever the card stands.
void openShippingDocumentFiles(QWidget *parent, const ShippingDocumentModel &document);

} // namespace korvan
