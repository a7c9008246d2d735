#pragma once

#include "features/attachments/ui/attachment_viewer_screen.h"

#include <memory>

namespace korvan {

class AttachmentsBloc;

// The viewer's actions as events of the files' holder: rename, delete, view mode, a stored rotation.
[[nodiscard]] ViewerCallbacks viewerCallbacksOf(std::shared_ptr<AttachmentsBloc> bloc);

} // namespace korvan
