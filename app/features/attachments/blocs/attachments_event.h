#pragma once

#include "features/attachments/data/attachments_repository.h"
#include "features/attachments/models/attachment_model.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace korvan {

// The parent's files, then their realtime stream. Without an id, the state's.
struct LoadAttachmentsEvent
{
    std::optional<QString> parentId;
};

// The parent record was just saved under this id: the files picked meanwhile are uploaded.
struct ParentEntitySavedEvent
{
    QString parentId;
};

// Files picked on this computer: uploaded at once under a saved parent, kept in memory under a new one.
struct AddAttachmentsEvent
{
    std::vector<PickedFile> files;
};

// Files sent for the state's parent under the given company, uploaded as they are.
struct UploadAttachmentsEvent
{
    std::vector<PickedFile> files;
    QString companyId;
};

// Deletes (or detaches) the selection.
struct DeleteAttachmentsEvent
{};

struct DeleteSpecificAttachmentEvent
{
    AttachmentModel attachment;
};

struct RenameAttachmentEvent
{
    // As it was before the rename.
    AttachmentModel attachment;
    QString newName;
};

// Copies the selection into another record's documents.
struct LinkAttachmentsToEntityEvent
{
    AttachmentParentType targetType = AttachmentParentType::customer;
    QString targetId;
};

struct UpdateAttachmentViewModeEvent
{
    AttachmentModel attachment;
    AttachmentViewMode viewMode = AttachmentViewMode::cropped;
};

// The viewer stored a changed copy of this file (a rotation) in place of the object at turnedFrom.
struct AttachmentUpdatedEvent
{
    AttachmentModel attachment;
    std::optional<QString> turnedFrom;
};

// A delivery of the realtime stream: the parent's whole current list.
struct RemoteAttachmentsUpdatedEvent
{
    std::vector<AttachmentModel> files;
};

struct ToggleAttachmentSelectionEvent
{
    AttachmentModel attachment;
};

struct SelectAllAttachmentsEvent
{};

struct ClearAttachmentSelectionEvent
{};

using AttachmentsEvent =
    std::variant<LoadAttachmentsEvent, ParentEntitySavedEvent, AddAttachmentsEvent, UploadAttachmentsEvent,
                 DeleteAttachmentsEvent, DeleteSpecificAttachmentEvent, RenameAttachmentEvent,
                 LinkAttachmentsToEntityEvent, UpdateAttachmentViewModeEvent, AttachmentUpdatedEvent,
                 RemoteAttachmentsUpdatedEvent, ToggleAttachmentSelectionEvent, SelectAllAttachmentsEvent,
                 ClearAttachmentSelectionEvent>;

} // namespace korvan
