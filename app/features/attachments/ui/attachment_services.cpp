#include "features/attachments/ui/attachment_services.h"

#include "core/blocs/session/session_company.h"
#include "core/data/preferences_store.h"
#include "core/di/service_locator.h"
#include "features/attachments/ui/thumbnail_cache.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

// The phone's code is drawn by the upload dialog, with a link the backend signs for the record; where the
// dialog is not part of the build the button only makes sure the record is saved.
#if __has_include("features/attachments/ui/qr_upload_dialog.h")
#include "features/attachments/data/upload_link_repository.h"
#include "features/attachments/ui/qr_upload_dialog.h"
#define KORVAN_PHONE_UPLOAD_DIALOG 1
#endif

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

#ifdef KORVAN_PHONE_UPLOAD_DIALOG
QCoro::Task<> showUploadDialog(QWidget *parent, PhoneUploadRequest request, std::shared_ptr<AttachmentsBloc> bloc)
{
    const QPointer<QWidget> owner(parent);
    const QUrl link = co_await sl().get<UploadLinkRepository>()->uploadLink(request.companyId, request.parentType,
                                                                            request.parentId);
    if (!owner)
        co_return;
    auto *dialog = new QrUploadDialog(link.toString(), request.title, std::move(bloc), owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
#endif

} // namespace

FileDialogs systemFileDialogs()
{
    return {
        .pickFiles =
            [](QWidget *parent) {
                std::vector<PickedFile> picked;
                const QStringList paths = QFileDialog::getOpenFileNames(
                    parent, QString(), QString(), u"Documenti e foto (*.jpg *.jpeg *.png *.pdf)"_s);
                for (const QString &path : paths) {
                    QFile file(path);
                    if (!file.open(QIODevice::ReadOnly))
                        continue;
                    const QByteArray bytes = file.readAll();
                    picked.push_back(
                        {.name = QFileInfo(path).fileName(), .size = bytes.size(), .bytes = bytes, .path = path});
                }
                return picked;
            },
        .chooseFolder = [](QWidget *parent, const QString &title, const QString &start) -> std::optional<QString> {
            const QString folder = QFileDialog::getExistingDirectory(parent, title, start);
            return folder.isEmpty() ? std::nullopt : std::optional(folder);
        },
        .saveFile = [](QWidget *parent, const QString &title, const QString &proposed) -> std::optional<QString> {
            const QString path = QFileDialog::getSaveFileName(parent, title, proposed);
            return path.isEmpty() ? std::nullopt : std::optional(path);
        },
        .exists = [](const QString &path) { return QFileInfo::exists(path); },
        .remove =
            [](const QString &path, QString *error) {
                QFile file(path);
                if (file.remove())
                    return true;
                *error = file.errorString();
                return false;
            },
    };
}

AttachmentServices attachmentServicesFromRegistry()
{
    const std::shared_ptr<AttachmentsRepository> repository = sl().get<AttachmentsRepository>();
    return {
        .download =
            [repository](QString path, Bucket bucket) {
                return repository->downloadAttachmentBytes(std::move(path), bucket);
            },
        .rotate = [repository](AttachmentModel attachment,
                               int turns) { return repository->rotateAttachment(std::move(attachment), turns); },
        .dialogs = systemFileDialogs(),
        .preferences = sl().get<PreferencesStore>(),
        .companyId = sessionCompanyId,
#ifdef KORVAN_PHONE_UPLOAD_DIALOG
        .showPhoneUpload = showUploadDialog,
#endif
        .thumbnails = ThumbnailCache::shared(),
    };
}

} // namespace korvan
