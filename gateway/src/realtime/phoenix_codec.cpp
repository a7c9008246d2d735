/*
 * Picks the codec for a requested version from two function-local static instances, which callers
 * share and must not delete.
 */
#include "realtime/phoenix_codec.h"

#include "realtime/phoenix_codec_v1.h"
#include "realtime/phoenix_codec_v2.h"

namespace korvan::gateway::realtime {

const PhoenixCodec *phoenixCodec(QStringView vsn)
{
    static const PhoenixCodecV1 v1;
    static const PhoenixCodecV2 v2;
    if (vsn.isEmpty() || vsn == u"1.0.0")
        return &v1;
    if (vsn == u"2.0.0")
        return &v2;
    return nullptr;
}

} // namespace korvan::gateway::realtime
