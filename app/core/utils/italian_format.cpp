/*
 * Formats amounts and dates the Italian way, naming the locale outright so that grouping, decimals
 * and month names do not follow the computer's settings.
 */
#include "core/utils/italian_format.h"

#include <QLocale>

namespace korvan {

namespace {

[[nodiscard]] QLocale italian()
{
    return QLocale(QLocale::Italian, QLocale::Italy);
}

} // namespace

QString formatEuro(double amount)
{
    return italian().toString(amount, 'f', 2) + QChar(0x00A0) + QChar(0x20AC);
}

QString formatDate(QDate date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString formatDateTime(const QDateTime &dateTime)
{
    return dateTime.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString formatMonthYear(QDate date)
{
    // The locale writes month names in lower case, so "marzo 2025" gets its first letter raised.
    const QString text = italian().toString(date, QStringLiteral("MMMM yyyy"));
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace korvan
