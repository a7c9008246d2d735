/*
 * Sorts each link arriving at run time: a password fragment is tried first, then a page location,
 * and anything else only leaves a log line.
 */
#include "core/routes/deep_link_inbox.h"

#include "core/logging/log.h"
#include "core/root/start_address.h"
#include "core/routes/page_link.h"

namespace korvan {

void DeepLinkInbox::receive(const QString &link)
{
    const QUrl url(link);
    if (const std::optional<QString> fragment = StartAddress::from(url).initialUrlFragment) {
        // Stored before the signal, so a directly connected slot already finds it; a later
        // password link replaces one not yet taken.
        m_fragment = fragment;
        Q_EMIT passwordLinkArrived();
        return;
    }
    if (const std::optional<QString> location = pageLocationOfLink(url)) {
        Q_EMIT pageLinkArrived(*location);
        return;
    }
    // Only the address without its query and fragment: either may carry something private.
    logLine(QStringLiteral("🔗 Link ignorato: ") + url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString());
}

std::optional<QString> DeepLinkInbox::takePasswordFragment()
{
    return std::exchange(m_fragment, std::nullopt);
}

} // namespace korvan
