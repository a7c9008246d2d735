#pragma once

#include <QString>

namespace korvan {

// The folder of this user's preferences and saved sign-in: the desktop's configuration folder
// (XDG_CONFIG_HOME, else the home folder's .config) with "korvan" under it, whatever the program's
// file is called. Without HOME the account's own home folder is used, never a folder shared by
// every user.
[[nodiscard]] QString korvanConfigFolder();

} // namespace korvan
