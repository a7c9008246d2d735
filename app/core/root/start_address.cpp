/*
 * Sorts an opening address: a fragment containing access_token= is kept whole and still
 * percent-encoded, leaving initialLocation unset; otherwise pageLocationOfLink decides.
 */
#include "core/root/start_address.h"

#include "core/routes/page_link.h"

namespace korvan {

StartAddress StartAddress::from(const QUrl &address)
{
    const QString fragment = address.fragment(QUrl::FullyEncoded);
    if (fragment.contains(QLatin1String("access_token=")))
        return {.initialUrlFragment = fragment};
    return {.initialLocation = pageLocationOfLink(address)};
}

} // namespace korvan
