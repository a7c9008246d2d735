/*
 * Takes a link through a chain of checks on scheme, host and path, and the first that fails ends
 * in no location.
 */
#include "core/routes/page_link.h"

#include <QRegularExpression>

namespace korvan {

std::optional<QString> pageLocationOfLink(const QUrl &link)
{
    // The one accepted form carries nothing after its path, so a query or fragment refuses the
    // whole link.
    if (link.scheme().compare(QLatin1String("korvanapp"), Qt::CaseInsensitive) != 0 || link.hasQuery() ||
        link.hasFragment())
        return std::nullopt;
    // The order form, the page an order's shelf label opens.
    static const QRegularExpression orderForm(
        QStringLiteral("^/form/([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})/?$"),
        QRegularExpression::CaseInsensitiveOption);
    // QUrl keeps host names in lower case, so an exact comparison is enough.
    if (link.host() != QLatin1String("orders"))
        return std::nullopt;
    const QRegularExpressionMatch match = orderForm.match(link.path());
    if (!match.hasMatch())
        return std::nullopt;
    // Lowering the id gives links that differ only in case the same location.
    return QStringLiteral("/orders/form/") + match.captured(1).toLower();
}

} // namespace korvan
