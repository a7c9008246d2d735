#pragma once

// What other features use of the staff: the register's holder, the staff picker and the staff section of their
// forms. They include this, never the feature's ui or blocs folders.

#include "features/master_data/staff/blocs/staff_cubit.h"
#include "features/master_data/staff/ui/staff_picker.h"
#include "features/master_data/staff/ui/staff_section.h"
