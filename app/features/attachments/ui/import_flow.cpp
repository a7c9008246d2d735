/*
 * Runs the flows that add files to a record from the computer or a phone, and the one that links
 * them to a customer. The first two begin with ensureParentId, which finds the record's id or has
 * the record saved to obtain one. Changes go to the holder as awaited events, and its state
 * afterwards decides what the user is told or offered. Since the card can disappear during a wait
 * or an open dialog, context.shown() is tested again before going on.
 */
#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "core/widgets/dialogs/confirm_dialog.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/ui/attachment_icons.h"
#include "features/attachments/ui/file_preview.h"
#include "features/attachments/ui/quick_rename_dialog.h"
#include "features/attachments/ui/section_flows.h"

#include <QDebug>
#include <QLabel>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kDarkOrange(0xFFE65100);

// Only the part after the last dot counts, in lower case: "Scan.tar.GZ" gives "gz", and a name
// without a dot gives an empty string.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

QString baseNameOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// Asked only once the files are stored: an original deleted before its upload ended could be lost.
void offerToDeleteOriginals(const SectionFlowContext &context, const std::vector<PickedFile> &imported)
{
    QStringList present;
    // Picked files without a path, or whose path no longer exists, are left out, so the number in
    // the question counts what can still be deleted.
    for (const PickedFile &file : imported)
        if (file.path && context.services.dialogs.exists(*file.path))
            present << *file.path;
    if (present.isEmpty() || !context.shown())
        return;
    const bool yes = ConfirmDialog::ask(
        context.card, {.title = u"Eliminare file dal computer?"_s,
                       .text = u"I file (%1) sono stati importati in Korvan.\n\nVuoi cancellare i file originali "
                               "dal tuo computer per liberare spazio?"_s.arg(present.size()),
                       .confirmLabel = u"Sì, elimina dal PC"_s,
                       .cancelLabel = u"No, mantieni sul PC"_s,
                       .destructive = true,
                       .titleIcon = DialogTitleIcon{.icon = KorvanIcon::deleteForever, .colour = kPdfRed}});
    if (!yes)
        return;
    int deleted = 0;
    for (const QString &path : present) {
        QString error;
        // Checked again because a file may have vanished while the question was open, or be listed
        // twice; such a path is neither counted nor logged as an error.
        if (!context.services.dialogs.exists(path))
            continue;
        // One failed removal is logged and the rest go on. With three paths, one failing, the
        // message reports two.
        if (context.services.dialogs.remove(path, &error))
            ++deleted;
        else
            qWarning().noquote() << u"Errore durante l'eliminazione del file locale: %1"_s.arg(error);
    }
    if (deleted > 0 && context.shown())
        SnackBar::show(context.card, u"%1 file fisici eliminati dal computer."_s.arg(deleted), kDarkOrange);
}

} // namespace

// A missing or blank answer keeps the picked name. Otherwise the original extension is put back if
// it was not typed: "Scan.PDF" answered with "Bolla" gives "Bolla.pdf", and "Bolla.pdf" stays as
// it is.
QString importedName(const QString &pickedName, const std::optional<QString> &answer)
{
    const QString typed = answer ? answer->trimmed() : QString();
    if (typed.isEmpty())
        return pickedName;
    const QString ext = extensionOf(pickedName);
    if (ext.isEmpty() || typed.endsWith(u'.' + ext))
        return typed;
    return typed + u'.' + ext;
}

// Several files are told apart by their position, counted from 1: label "Bolla" with three files
// proposes "Bolla_1" to "Bolla_3". A single file takes the bare label, or its own base name when
// the label is empty.
QString proposedImportName(const QString &label, int position, int count, const QString &pickedName)
{
    const QString byLabel = count == 1 ? label : u"%1_%2"_s.arg(label).arg(position);
    return label.isEmpty() && count == 1 ? baseNameOf(pickedName) : byLabel;
}

// Tries the holder's state, then the id given with the context, and saves the record only if both
// are empty and a quick save is provided. The result may be nullopt or an empty string, so a
// caller that needs the id must test for both.
QCoro::Task<std::optional<QString>> ensureParentId(SectionFlowContext context, QString savingNotice)
{
    std::optional<QString> id = context.bloc->state().parentId;
    if (!id || id->isEmpty())
        id = context.parentIdInput;
    if ((!id || id->isEmpty()) && context.onQuickSave) {
        SnackBar::show(context.card, savingNotice, kSnackBlue, std::chrono::seconds(1));
        id = co_await context.onQuickSave();
        if (!context.shown())
            co_return std::nullopt;
    }
    // The holder is told only of an id it does not have yet. The event is launched, not awaited,
    // so the id returns to the caller without waiting for it.
    if (id && !id->isEmpty() && context.bloc->state().parentId != id) {
        AttachmentsEvent saved = ParentEntitySavedEvent{.parentId = *id};
        launch(context.bloc->add(std::move(saved)));
    }
    co_return id;
}

QCoro::Task<> importFiles(SectionFlowContext context)
{
    // The returned id is not needed here, as the outcome is read from the holder's state after the
    // add.
    co_await ensureParentId(context, u"Salvataggio rapido scheda per allegati... ⏳"_s);
    if (!context.shown())
        co_return;
    std::vector<PickedFile> picked = context.services.dialogs.pickFiles(context.card);
    if (picked.empty() || !context.shown())
        co_return;
    std::vector<PickedFile> named;
    const int count = int(picked.size());
    for (int i = 0; i < count; ++i) {
        PickedFile file = picked[std::size_t(i)];
        const QString ext = extensionOf(file.name);
        // The dialog is marked as not dismissible, and importedName still covers an empty answer,
        // so each picked file ends up with a name.
        const std::optional<QString> answer = QuickRenameDialog::ask(
            context.card,
            {.initialName = proposedImportName(context.label, i + 1, count, file.name),
             .title = count == 1 ? u"Nome Allegato"_s : u"Nome Allegato (%1/%2)"_s.arg(i + 1).arg(count),
             .suffix = ext.isEmpty() ? QString() : u'.' + ext,
             .confirmLabel = u"Importa (Invio)"_s,
             .dismissible = false},
            filePreview(file.bytes, ext));
        if (!context.shown())
            co_return;
        file.name = importedName(file.name, answer);
        named.push_back(std::move(file));
    }
    // The event gets a copy of the list, because the paths are needed again for the offer to
    // delete the originals.
    AttachmentsEvent add = AddAttachmentsEvent{.files = named};
    co_await context.bloc->add(std::move(add));
    if (!context.shown())
        co_return;
    const AttachmentsState &after = context.bloc->state();
    // Both conditions matter: without a parent id the files have no stored record to belong to,
    // and after a failure the originals may be the sole copy.
    const bool uploaded = after.parentId && !after.parentId->isEmpty() && after.status != AttachmentsStatus::failure;
    if (uploaded)
        offerToDeleteOriginals(context, named);
}

QCoro::Task<> openPhoneUpload(SectionFlowContext context)
{
    const std::optional<QString> id = co_await ensureParentId(context, u"Salvataggio rapido scheda in corso... ⏳"_s);
    if (!context.shown())
        co_return;
    // The request below carries the parent id, so a record still without one after the quick save
    // ends the flow with a notice.
    if (!id || id->isEmpty()) {
        SnackBar::show(context.card, u"Salva la scheda prima di generare il QR Code per gli allegati."_s,
                       QColor(0xFFFF9800));
        co_return;
    }
    // The upload page is an optional service; calling an empty std::function would throw.
    if (!context.services.showPhoneUpload)
        co_return;
    PhoneUploadRequest request{.parentType = context.bloc->state().parentType,
                               .parentId = *id,
                               .companyId = context.services.companyId().value_or(QString()),
                               .title = u"Carica File: "_s + context.label};
    try {
        co_await context.services.showPhoneUpload(context.card, std::move(request), context.bloc);
    } catch (const std::exception &error) {
        if (context.shown())
            SnackBar::show(context.card, errorText(error), kSnackRed);
    }
}

QCoro::Task<> copyToCustomer(SectionFlowContext context)
{
    if (!context.customerId || context.customerId->isEmpty())
        co_return;
    AttachmentsEvent link =
        LinkAttachmentsToEntityEvent{.targetType = AttachmentParentType::customer, .targetId = *context.customerId};
    co_await context.bloc->add(std::move(link));
    // A failure is told by the card from the holder's state; only a real copy is reported as done.
    if (context.shown() && context.bloc->state().status != AttachmentsStatus::failure)
        SnackBar::show(context.card, u"File copiati nella scheda cliente!"_s, kSnackGreen);
}

} // namespace korvan
