/*
 * Turns what the attachment viewer reports into events added to one bloc, each launched without
 * waiting for its outcome. Every callback holds a shared pointer to the bloc, which therefore
 * lives at least as long as any copy of the callbacks.
 */
#include "features/attachments/ui/viewer_callbacks.h"

#include "core/blocs/launch.h"
#include "features/attachments/blocs/attachments_bloc.h"

namespace korvan {

ViewerCallbacks viewerCallbacksOf(std::shared_ptr<AttachmentsBloc> bloc)
{
    return {.onRename =
                [bloc](const AttachmentModel &file, const QString &name) {
                    launch(bloc->add(RenameAttachmentEvent{.attachment = file, .newName = name}));
                },
            .onDelete =
                [bloc](const AttachmentModel &file) {
                    launch(bloc->add(DeleteSpecificAttachmentEvent{.attachment = file}));
                },
            .onViewModeChanged =
                [bloc](const AttachmentModel &file, AttachmentViewMode mode) {
                    launch(bloc->add(UpdateAttachmentViewModeEvent{.attachment = file, .viewMode = mode}));
                },
            .onUpdated =
                [bloc](const AttachmentModel &before, const AttachmentModel &turned) {
                    // The new record goes with the storage path from before the turn, since the
                    // turned record alone need not tell which stored object it came from.
                    launch(bloc->add(AttachmentUpdatedEvent{.attachment = turned, .turnedFrom = before.storagePath}));
                }};
}

} // namespace korvan
