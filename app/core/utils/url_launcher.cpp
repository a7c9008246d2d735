/*
 * Passes an address to the desktop only when it is valid and has a scheme; otherwise it returns
 * false without calling openUrl.
 */
#include "core/utils/url_launcher.h"

#include <QDesktopServices>

namespace korvan {

bool UrlLauncher::open(const QUrl &address)
{
    return address.isValid() && !address.scheme().isEmpty() && QDesktopServices::openUrl(address);
}

} // namespace korvan
