#pragma once

#include "features/attachments/ui/attachment_viewer_screen.h"

#include <memory>

namespace korvan {

class AttachmentsBloc;

// The viewer's reports as events of a files holder: a rename, a deletion, a view mode, an updated file.
[[nodiscard]] ViewerCallbacks viewerEventsTo(std::shared_ptr<AttachmentsBloc> bloc);

} // namespace korvan
