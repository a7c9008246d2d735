#pragma once

#include "features/attachments/models/attachment_model.h"

#include <QString>

#include <optional>
#include <vector>

namespace korvan {

enum class AttachmentsStatus { initial, loading, ready, uploading, success, failure };

// The files of one parent record while a screen about it is open.
struct AttachmentsState
{
    // Absent while the record is new.
    std::optional<QString> parentId;
    AttachmentParentType parentType = AttachmentParentType::ticket;
    AttachmentsStatus status = AttachmentsStatus::initial;
    // The text of the last failure; every later state drops it unless it reports a new one.
    std::optional<QString> error;
    // Picked before the parent had an id: bytes in memory, no id.
    std::vector<AttachmentModel> localFiles;
    std::vector<AttachmentModel> remoteFiles;
    // Compared by value.
    std::vector<AttachmentModel> selectedFiles;

    bool operator==(const AttachmentsState &) const = default;

    // The saved files, then the local ones: the order of every list shown and of "select all".
    [[nodiscard]] std::vector<AttachmentModel> allFiles() const
    {
        std::vector<AttachmentModel> all = remoteFiles;
        all.insert(all.end(), localFiles.begin(), localFiles.end());
        return all;
    }
};

} // namespace korvan
