/*
 * Assembles the operations the attachment screens call, binding them to the repository, the
 * system's file dialogs and the phone upload dialog. The screens receive them as a bundle of
 * callables, so they need not look up the services themselves. Downloads go straight to the
 * repository, while a rotation is wrapped in a unit of work. The asynchronous phone upload has to
 * allow for its widget disappearing while the link is fetched.
 */
#include "features/attachments/ui/attachment_services.h"

#include "core/blocs/session/session_ids.h"
#include "core/blocs/unit_of_work.h"
#include "core/data/app_exception.h"
#include "core/data/preferences_store.h"
#include "core/di/service_locator.h"
#include "core/logging/log.h"
#include "core/widgets/dialogs/file_dialogs.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/data/upload_link_repository.h"
#include "features/attachments/ui/qr_upload_dialog.h"
#include "features/attachments/ui/thumbnail_cache.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The phone's code is drawn by the upload dialog, with a link the backend signs for the record. A link that
// cannot be had is said on the spot: the button must not look dead.
QCoro::Task<> showUploadDialog(QWidget *parent, PhoneUploadRequest request, std::shared_ptr<AttachmentsBloc> bloc)
{
    // Taken before the wait: the widget may be destroyed while the link is on its way, and a raw
    // pointer would then dangle while this one becomes null.
    const QPointer<QWidget> owner(parent);
    QUrl link;
    try {
        link = co_await sl().get<UploadLinkRepository>()->uploadLink(request.companyId, request.parentType,
                                                                     request.parentId);
    } catch (const std::exception &error) {
        // Logged before the owner is checked, so the failure leaves a trace even when there is no
        // widget left to show it on.
        logLine(u"Link di caricamento non ottenuto: "_s + errorText(error));
        if (owner)
            SnackBar::show(owner, errorText(error), kSnackRed);
        co_return;
    }
    // The widget went away during the wait, so there is nothing to open the dialog over.
    if (!owner)
        co_return;
    auto *dialog = new QrUploadDialog(link.toString(), request.title, std::move(bloc), owner);
    deleteOnClose(dialog);
    // open() returns at once instead of blocking, so the dialog outlives this coroutine; its owner
    // and the close handling set above take care of deleting it.
    dialog->open();
}

// A rotation is a save of its own, the photo's bytes read again before the turned copy is stored: the program closes
// only after its last step.
QCoro::Task<AttachmentModel> rotationStored(std::shared_ptr<AttachmentsRepository> repository,
                                            AttachmentModel attachment, int turns)
{
    // The repository's own task is handed back without being awaited here; unitOfWork receives
    // this function with its arguments and does the running.
    return repository->rotateAttachment(std::move(attachment), turns);
}

// An empty list and an empty first entry both mean no choice, so callers have a single case to
// test.
std::optional<QString> firstPath(const QStringList &paths)
{
    return paths.isEmpty() || paths.first().isEmpty() ? std::nullopt : std::optional(paths.first());
}

} // namespace

FileDialogs systemFileDialogs()
{
    return {
        .pickFiles =
            [](QWidget *parent) {
                std::vector<PickedFile> picked;
                const QStringList paths =
                    askPaths(parent, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, QString(), QString(),
                             u"Documenti e foto (*.jpg *.jpeg *.png *.pdf)"_s);
                for (const QString &path : paths) {
                    QFile file(path);
                    // A file that cannot be opened is left out and the rest still arrive, so the
                    // result can be shorter than the user's selection, or empty.
                    if (!file.open(QIODevice::ReadOnly))
                        continue;
                    const QByteArray bytes = file.readAll();
                    // The size is that of the bytes just read, so it agrees with the content held
                    // in memory even if the file changes on disk afterwards.
                    picked.push_back(
                        {.name = QFileInfo(path).fileName(), .size = bytes.size(), .bytes = bytes, .path = path});
                }
                return picked;
            },
        .chooseFolder = [](QWidget *parent, const QString &title, const QString &start) -> std::optional<QString> {
            return firstPath(askPaths(parent, QFileDialog::Directory, QFileDialog::AcceptOpen, title, start));
        },
        .saveFile = [](QWidget *parent, const QString &title, const QString &proposed) -> std::optional<QString> {
            return firstPath(askPaths(parent, QFileDialog::AnyFile, QFileDialog::AcceptSave, title, proposed));
        },
        .exists = [](const QString &path) { return QFileInfo::exists(path); },
        .remove =
            [](const QString &path, QString *error) {
                QFile file(path);
                // The error text is written only on failure, through a pointer that must not be
                // null; after a success the caller's string is untouched.
                if (file.remove())
                    return true;
                *error = file.errorString();
                return false;
            },
    };
}

AttachmentServices attachmentServicesFromRegistry()
{
    // Looked up once and captured by value in both callables below, so each shares ownership and
    // the repository lives at least as long as they do.
    const std::shared_ptr<AttachmentsRepository> repository = sl().get<AttachmentsRepository>();
    return {
        .download =
            [repository](QString path, Bucket bucket) {
                return repository->downloadAttachmentBytes(std::move(path), bucket);
            },
        .rotate =
            [repository](AttachmentModel attachment, int turns) {
                // The attachment is moved on because the callable already has its own copy.
                return unitOfWork(rotationStored, repository, std::move(attachment), turns);
            },
        .dialogs = systemFileDialogs(),
        .preferences = sl().get<PreferencesStore>(),
        .companyId = sessionCompanyId,
        .showPhoneUpload = showUploadDialog,
        .thumbnails = ThumbnailCache::shared(),
    };
}

} // namespace korvan
