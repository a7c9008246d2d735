#pragma once

#include "features/attachments/data/attachments_repository.h"
#include "features/attachments/models/attachment_model.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace korvan {

class AttachmentsBloc;
class PreferencesStore;
class ThumbnailCache;

// The computer's own file dialogs, behind callables so that screens can be driven without them.
struct FileDialogs
{
    // Several files with their bytes loaded; empty when the user picks nothing.
    std::function<std::vector<PickedFile>(QWidget *parent)> pickFiles;
    std::function<std::optional<QString>(QWidget *parent, const QString &title, const QString &startFolder)>
        chooseFolder;
    std::function<std::optional<QString>(QWidget *parent, const QString &title, const QString &proposedPath)> saveFile;
    // Whether the file is there now, and deleting it; the computer's own unless replaced.
    std::function<bool(const QString &path)> exists;
    std::function<bool(const QString &path, QString *error)> remove;
};

// What the phone-upload dialog needs to show a record's link.
struct PhoneUploadRequest
{
    AttachmentParentType parentType = AttachmentParentType::ticket;
    QString parentId;
    QString companyId;
    QString title;
};

// Everything the files card, its flows and its viewer reach outside themselves. Bytes come through the
// attachments repository, never from a widget's own request.
struct AttachmentServices
{
    std::function<QCoro::Task<QByteArray>(QString path, Bucket bucket)> download;
    std::function<QCoro::Task<AttachmentModel>(AttachmentModel attachment, int quarterTurns)> rotate;
    FileDialogs dialogs;
    // Holds the export folder across runs.
    std::shared_ptr<PreferencesStore> preferences;
    std::function<std::optional<QString>()> companyId;
    // Shows the phone-upload code for the record, counting arrivals through the card's holder; raises the
    // Italian reason when the record's link cannot be had.
    std::function<QCoro::Task<>(QWidget *parent, PhoneUploadRequest request, std::shared_ptr<AttachmentsBloc> bloc)>
        showPhoneUpload;
    std::shared_ptr<ThumbnailCache> thumbnails;
};

[[nodiscard]] FileDialogs systemFileDialogs();

// The running program's services, from the service registry.
[[nodiscard]] AttachmentServices attachmentServicesFromRegistry();

} // namespace korvan
