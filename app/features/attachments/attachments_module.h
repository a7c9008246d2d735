#pragma once

#include "core/modules/feature_module.h"
#include "features/attachments/models/attachment_parent_type.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace korvan {

class AttachmentsBloc;

// The files of every record: the repository of attachments and their storage objects.
[[nodiscard]] FeatureModule attachmentsModule();

// The holder of one screen's files, on the registry's repository and the session's company (asked at
// every event). Loads at once when the parent has an id.
[[nodiscard]] std::shared_ptr<AttachmentsBloc>
makeAttachmentsBloc(std::optional<QString> parentId, AttachmentParentType parentType, QObject *parent = nullptr);

} // namespace korvan
