#pragma once

// What other features use of the staff: the register's holder, the staff picker, the staff section of their
// forms and a member's avatar. They include this, never the feature's ui or blocs folders.

#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/ui/staff_avatar.h"
#include "features/master_data/staff/ui/staff_picker.h"
#include "features/master_data/staff/ui/staff_section.h"
