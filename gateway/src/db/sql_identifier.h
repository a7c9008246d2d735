#pragma once

#include <QByteArray>
#include <QStringView>

namespace korvan::gateway {

// The one way an identifier reaches SQL text: double-quoted, inner double quotes doubled. Names come from the
// catalog; values never pass here, they are bound as parameters.
[[nodiscard]] QByteArray quoteIdentifier(QStringView name);

} // namespace korvan::gateway
