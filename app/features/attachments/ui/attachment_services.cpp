#include "features/attachments/ui/attachment_services.h"

#include "core/blocs/session/session_company.h"
#include "core/data/preferences_store.h"
#include "core/di/service_locator.h"
#include "features/attachments/ui/thumbnail_cache.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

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
        .showPhoneUpload = {},
        .thumbnails = ThumbnailCache::shared(),
    };
}

} // namespace korvan
