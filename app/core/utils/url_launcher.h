#pragma once

#include <QUrl>

namespace korvan {

// Opens an address in the desktop's own handler (the system browser for web pages), as the host's URL
// launcher does; tests register a stand-in that records what would have opened.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    // False when the address is not a full one or nothing on the desktop took it.
    virtual bool open(const QUrl &address);
};

} // namespace korvan
