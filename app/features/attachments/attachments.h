#pragma once

// What other features use of the attachments: the files section of their pages with its holder and services,
// the file icons, the viewers and the phone upload. They include this, never the feature's ui or blocs folders.

#include "features/attachments/blocs/attachments_bloc.h"
#include "features/attachments/ui/attachment_icons.h"
#include "features/attachments/ui/attachment_services.h"
#include "features/attachments/ui/attachment_viewer_screen.h"
#include "features/attachments/ui/qr_upload_dialog.h"
#include "features/attachments/ui/shared_attachments_section.h"
#include "features/attachments/ui/single_file_viewers.h"
#include "features/attachments/ui/viewer_callbacks.h"
