#pragma once

namespace korvan {

// The folders of the clone this build belongs to, for what opens files of the clone at run time: the gateway's
// public pages, the browser drivers of the page tests, the programs a test starts. Only this library's one
// object names them, so every other object is the same in any clone and another clone takes it from ccache.
[[nodiscard]] const char *cloneSourceFolder();
[[nodiscard]] const char *cloneBuildFolder();

} // namespace korvan
