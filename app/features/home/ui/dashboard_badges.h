#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvan {

struct OperationDetailModel;
struct OperationModel;

// How far away a contract's end is, as the expiring-contracts rows say it.
struct ExpiryBadge
{
    QString text;
    QColor colour;

    bool operator==(const ExpiryBadge &) const = default;
};

// Past: "Scaduto (d/m/yyyy)"; up to 30 whole days: "Tra n gg"; up to 60: "Tra ~n mesi" (days / 30,
// halves up); further: the date alone. Whole days are elapsed time, so a day lost to a clock change
// shortens the count.
[[nodiscard]] ExpiryBadge expiryBadge(const QDateTime &expiry, const QDateTime &now);

// An expiring line's badge: the type's short text, ": sub-type" when one is written, " ×n" from two
// pieces; none for a line without a type.
[[nodiscard]] std::optional<QString> expiringLineBadge(const OperationDetailModel &line);

// The latest-operations badges: one short type text per line, blank ones dropped, "N/A" when none is left.
[[nodiscard]] QStringList operationTypeBadges(const OperationModel &operation);
// A type badge's colour, by its text in upper case; blue grey for any text not listed.
[[nodiscard]] QColor operationBadgeColour(const QString &text);

// Day and month with leading zeros in local time ("05/03"); empty without a time.
[[nodiscard]] QString paddedDayMonth(const std::optional<QDateTime> &moment);

} // namespace korvan
