#pragma once

#include "features/attachments/blocs/attachments_bloc.h"
#include "features/attachments/ui/attachment_services.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

// Saves the parent record and gives its id, or nothing when it was not saved.
using QuickSave = std::function<QCoro::Task<std::optional<QString>>()>;

// What every flow of the files card works with. Each flow goes on after a wait only while the card is
// still there.
struct SectionFlowContext
{
    QPointer<QWidget> card;
    std::shared_ptr<AttachmentsBloc> bloc;
    AttachmentServices services;
    QString label;
    std::optional<QString> parentIdInput;
    QuickSave onQuickSave;
    // The parent record's customer, where the files are copied to.
    std::optional<QString> customerId;

    [[nodiscard]] bool shown() const { return !card.isNull(); }
};

inline const QString kExportFolderKey = QStringLiteral("citrix_export_path");

// The name the import gives a picked file: the typed text trimmed, with "." and the file's extension added
// unless it already ends so (exactly); a blank answer or none keeps the file's own name.
[[nodiscard]] QString importedName(const QString &pickedName, const std::optional<QString> &answer);
// The name the import proposes: the label (with "_" and the position when several files are picked), or
// the file's name without its extension when there is no label.
[[nodiscard]] QString proposedImportName(const QString &label, int position, int count, const QString &pickedName);

// The record's id for the phone or the computer's files, saving the record first when it has none and a quick
// save is given (telling the user with `savingNotice`); the holder learns an id it did not have.
[[nodiscard]] QCoro::Task<std::optional<QString>> ensureParentId(SectionFlowContext context, QString savingNotice);

// The flows below run on their own once started; the card drops their tasks.

// Picks files, names each one, hands them to the holder and, once they are uploaded, offers to delete the
// originals from the computer.
QCoro::Task<> importFiles(SectionFlowContext context);
// Shows the record's phone-upload code, saving a new record first.
QCoro::Task<> openPhoneUpload(SectionFlowContext context);
// Writes the selected files into a folder (several) or a file (one).
QCoro::Task<> downloadSelection(SectionFlowContext context, std::optional<QString> exportFolder);
// Copies the selection into the customer's documents and says how that ended.
QCoro::Task<> copyToCustomer(SectionFlowContext context);

// Asks for the export folder and keeps it; the folder chosen, or none when the user cancelled.
[[nodiscard]] std::optional<QString> chooseExportFolder(const SectionFlowContext &context);
QCoro::Task<> exportMerged(SectionFlowContext context, std::optional<QString> exportFolder,
                           std::vector<AttachmentModel> selection);
QCoro::Task<> exportSplit(SectionFlowContext context, std::optional<QString> exportFolder,
                          std::vector<AttachmentModel> selection);

// The bytes a file gives for a download or an export: its own, else its object's; none when it has neither.
[[nodiscard]] QCoro::Task<std::optional<QByteArray>> contentOf(AttachmentModel attachment, AttachmentServices services);

} // namespace korvan
