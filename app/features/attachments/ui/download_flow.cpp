/*
 * Saves the selected attachments to disk in two phases: their content is first gathered in memory
 * under a spinner, then the user picks a destination and the files are written. contentOf supplies
 * the bytes of one attachment, and the export flow relies on it too. After each awaited download
 * the card is checked again, because it may have gone away meanwhile and the later dialogs and
 * messages are shown on it.
 */
#include "core/data/app_exception.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/export/local_file_names.h"
#include "features/attachments/ui/busy_dialog.h"
#include "features/attachments/ui/section_flows.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// Parameters are taken by value so that they outlive the suspension. Bytes held locally win over a
// download; with neither bytes nor a path the answer is nullopt rather than an exception.
QCoro::Task<std::optional<QByteArray>> contentOf(AttachmentModel attachment, AttachmentServices services)
{
    if (attachment.localBytes)
        co_return attachment.localBytes;
    const std::optional<QString> path = attachment.effectiveStoragePath();
    if (!path || path->isEmpty())
        co_return std::nullopt;
    QByteArray bytes = co_await services.download(*path, attachment.bucket());
    co_return std::optional<QByteArray>(std::move(bytes));
}

QCoro::Task<> downloadSelection(SectionFlowContext context, std::optional<QString> exportFolder)
{
    // A copy, because the holder's state may change while the downloads are awaited.
    const std::vector<AttachmentModel> selection = context.bloc->state().selectedFiles;
    if (selection.empty())
        co_return;
    QPointer<BusyDialog> progress = BusyDialog::open(context.card, u"Download allegati in corso..."_s);
    std::vector<FileToWrite> files;
    try {
        for (const AttachmentModel &attachment : selection) {
            const std::optional<QByteArray> bytes = co_await contentOf(attachment, context.services);
            if (!context.shown()) {
                BusyDialog::finish(progress);
                co_return;
            }
            // Attachments without content drop out here, so the choice below rests on what was
            // obtained: three selected with two empty ones lead to the single-file dialog.
            if (bytes && !bytes->isEmpty())
                files.push_back({.bytes = *bytes, .name = downloadFileName(attachment.name, attachment.extension)});
        }
    } catch (const std::exception &error) {
        BusyDialog::finish(progress);
        if (context.shown())
            SnackBar::show(context.card, u"Errore durante il download: "_s + errorText(error), kSnackRed);
        co_return;
    }
    // The spinner is modal, so it has to be gone before a file dialog opens.
    BusyDialog::finish(progress);
    const QString folder = exportFolder.value_or(QString());
    if (files.empty()) {
        SnackBar::show(context.card, u"Nessun file scaricabile trovato."_s, kSnackBlue);
        co_return;
    }
    if (files.size() == 1) {
        // The export folder only shapes the proposed path; the file goes where the user's answer
        // says.
        const std::optional<QString> path = context.services.dialogs.saveFile(
            context.card, u"Salva file"_s,
            folder.isEmpty() ? safeLocalFileName(files[0].name) : pathInsideFolder(folder, files[0].name));
        if (!path)
            co_return;
        if (const QString error = writeWholeFile(*path, files[0].bytes); !error.isEmpty())
            SnackBar::show(context.card, u"Errore durante il download: "_s + error, kSnackRed);
        else
            SnackBar::show(context.card, u"File salvato in: "_s + *path, kSnackGreen);
        co_return;
    }
    const std::optional<QString> chosen = context.services.dialogs.chooseFolder(
        context.card, u"Seleziona cartella dove salvare i file (%1)"_s.arg(files.size()), folder);
    if (!chosen)
        co_return;
    const WrittenFiles written = writeFilesIntoFolder(*chosen, files);
    // Files written before the error stay counted, so the message can tell how many were saved.
    if (!written.error.isEmpty()) {
        SnackBar::show(
            context.card,
            u"Errore durante il download: %1 (%2 file salvati)"_s.arg(written.error).arg(written.paths.size()),
            kSnackRed);
        co_return;
    }
    SnackBar::show(context.card, u"%1 file salvati in: %2"_s.arg(written.paths.size()).arg(*chosen), kSnackGreen);
}

} // namespace korvan
