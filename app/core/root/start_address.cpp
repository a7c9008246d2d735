#include "core/root/start_address.h"

namespace korvan {

StartAddress StartAddress::from(const QUrl &address)
{
    const QString fragment = address.fragment(QUrl::FullyEncoded);
    if (!fragment.contains(QLatin1String("access_token=")))
        return {};
    return {fragment};
}

} // namespace korvan
