/*
 * Turns a name into an SQL identifier: `a"b` comes out as `"a""b"`.
 */
#include "db/sql_identifier.h"

namespace korvan::gateway {

QByteArray quoteIdentifier(QStringView name)
{
    QByteArray quoted = name.toUtf8();
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

} // namespace korvan::gateway
