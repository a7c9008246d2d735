/*
 * Turns the selected attachments into A4 PDFs in the export folder, either one document for all
 * pages or one per page. Both exports first run collectPages, which checks the folder and gathers
 * the page images, then ask for a name with a page as preview, and finally write. An empty
 * optional coming back from a step means stop or pass over, while failures travel as exceptions to
 * the export that started the work, which reports them on the card if it is still shown.
 */
#include "core/data/app_exception.h"
#include "core/data/preferences_store.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/export/a4_pdf_writer.h"
#include "features/attachments/export/local_file_names.h"
#include "features/attachments/export/pdf_pages.h"
#include "features/attachments/ui/busy_dialog.h"
#include "features/attachments/ui/file_preview.h"
#include "features/attachments/ui/quick_rename_dialog.h"
#include "features/attachments/ui/section_flows.h"

#include <QDir>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// A folder that is gone since it was chosen counts as none: nothing would be written there.
bool usable(const std::optional<QString> &folder)
{
    // The test for an empty string is needed because QDir takes an empty path as the current
    // directory, which would pass as existing.
    return folder && !folder->isEmpty() && QDir(*folder).exists();
}

// A dismissed dialog and a blank name both give nullopt, so callers have one case to handle. The
// suffix is passed to the dialog separately and the callers append .pdf to the answer themselves.
std::optional<QString> askPdfName(const SectionFlowContext &context, const QString &proposed, const QByteArray &preview)
{
    const std::optional<QString> answer = QuickRenameDialog::ask(context.card,
                                                                 {.initialName = proposed,
                                                                  .title = u"Rinomina File"_s,
                                                                  .suffix = u".pdf"_s,
                                                                  .confirmLabel = u"Conferma (Invio)"_s},
                                                                 filePreview(preview, u"jpg"_s));
    if (!answer || answer->trimmed().isEmpty())
        return std::nullopt;
    return answer;
}

// The first phase of both exports: every selected file's pages as compressed images, under the spinner.
// None when there is no folder (the user is told) or the card went away.
QCoro::Task<std::optional<std::vector<ExportPage>>>
collectPages(SectionFlowContext context, std::optional<QString> exportFolder, std::vector<AttachmentModel> selection)
{
    if (!usable(exportFolder)) {
        SnackBar::show(context.card, u"Imposta prima la cartella Citrix!"_s, kSnackRed);
        co_return std::nullopt;
    }
    QPointer<BusyDialog> progress = BusyDialog::open(context.card);
    std::vector<ExportPage> pages;
    try {
        for (const AttachmentModel &attachment : selection) {
            const std::optional<QByteArray> bytes = co_await contentOf(attachment, context.services);
            if (!context.shown())
                co_return std::nullopt;
            // An attachment without content adds no pages and does not stop the others. If that
            // holds for all of them the result is an empty list, which differs from nullopt.
            if (!bytes)
                continue;
            std::vector<ExportPage> more = exportPagesOf(*bytes, attachment.extension, attachment.name);
            // Moved rather than copied, since each page carries its compressed image. Pages keep
            // the order of the selection, and within a file the order exportPagesOf gives.
            pages.insert(pages.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        }
    } catch (...) {
        // The spinner cannot be dismissed by the user, so it must be closed on failure too;
        // rethrowing leaves the wording of the message to each export.
        BusyDialog::finish(progress);
        throw;
    }
    BusyDialog::finish(progress);
    co_return std::optional<std::vector<ExportPage>>(std::move(pages));
}

} // namespace

std::optional<QString> chooseExportFolder(const SectionFlowContext &context)
{
    const std::optional<QString> folder =
        context.services.dialogs.chooseFolder(context.card, u"Seleziona la cartella di esportazione"_s, QString());
    if (!folder || folder->isEmpty())
        return std::nullopt;
    // The folder is returned only once the preference has been stored. If storing throws, the
    // caller gets nullopt, the same as after a cancelled choice.
    try {
        context.services.preferences->setString(kExportFolderKey, *folder);
    } catch (const std::exception &error) {
        SnackBar::show(context.card, u"Errore: "_s + errorText(error), kSnackRed);
        return std::nullopt;
    }
    SnackBar::show(context.card, u"Cartella Export impostata: "_s + *folder, kSnackGreen);
    return folder;
}

QCoro::Task<> exportMerged(SectionFlowContext context, std::optional<QString> exportFolder,
                           std::vector<AttachmentModel> selection)
{
    try {
        const std::optional<std::vector<ExportPage>> pages = co_await collectPages(context, exportFolder, selection);
        // Besides a missing folder or a closed card, an empty page list also ends here, which
        // guarantees that front() below has a page.
        if (!pages || pages->empty() || !context.shown())
            co_return;
        // One attachment keeps its own name even if it has many pages; several take the label, so
        // "Pratica" proposes "Pratica_Unito".
        const QString proposed = selection.size() == 1 ? selection.front().name : context.label + u"_Unito"_s;
        const std::optional<QString> name = askPdfName(context, proposed, pages->front().jpeg);
        if (!name || !context.shown())
            co_return;
        std::vector<QByteArray> images;
        // Copying a QByteArray shares its data, so this list does not double the memory held by
        // the images.
        for (const ExportPage &page : *pages)
            images.push_back(page.jpeg);
        // Dereferencing exportFolder relies on collectPages having returned pages, which it does
        // only after finding the folder usable.
        writeA4Pdf(pathInsideFolder(*exportFolder, *name + u".pdf"_s), images);
        SnackBar::show(context.card, u"PDF Multi-pagina creato e salvato con successo!"_s, kSnackGreen);
    } catch (const std::exception &error) {
        if (context.shown())
            SnackBar::show(context.card, u"Errore durante l'unione: "_s + errorText(error), kSnackRed);
    }
}

// Writes while walking: each page is named and saved before the next is asked about. An exception
// at the third page therefore leaves the files of the first two in place and ends the walk.
QCoro::Task<> exportSplit(SectionFlowContext context, std::optional<QString> exportFolder,
                          std::vector<AttachmentModel> selection)
{
    try {
        const std::optional<std::vector<ExportPage>> pages = co_await collectPages(context, exportFolder, selection);
        if (!pages || !context.shown())
            co_return;
        for (const ExportPage &page : *pages) {
            if (!context.shown())
                co_return;
            const std::optional<QString> name = askPdfName(context, proposedPageName(page), page.jpeg);
            // A refused or blank name passes over this page alone, unlike the merged export, where
            // it ends the whole run.
            if (!name || !context.shown())
                continue;
            writeA4Pdf(pathInsideFolder(*exportFolder, *name + u".pdf"_s), {page.jpeg});
        }
        // The end of the walk is what is told: a page passed over was the user's own choice.
        SnackBar::show(context.card, u"Esportazione completata con successo!"_s, kSnackGreen);
    } catch (const std::exception &error) {
        if (context.shown())
            SnackBar::show(context.card, u"Errore: "_s + errorText(error), kSnackRed);
    }
}

} // namespace korvan
