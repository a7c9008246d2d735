/*
 * Turns dates and operation lines into the short texts and colours that dashboard cards draw as
 * badges. The current time comes in as an argument instead of being read here, so a caller decides
 * which moment a badge is measured from. Both functions that read operation lines start from the
 * same short type text, which is empty for a line without a type.
 */
#include "features/home/ui/dashboard_badges.h"

#include "features/operations/models/operation_model.h"
#include "features/operations/models/operation_type.h"

#include <QHash>

#include <cmath>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint64 kMsecsPerDay = 86'400'000;

QString plainDate(const QDate &day)
{
    return u"%1/%2/%3"_s.arg(day.day()).arg(day.month()).arg(day.year());
}

QString typeText(const OperationDetailModel &line)
{
    return line.type ? operationTypeShortLabel(*line.type) : QString();
}

} // namespace

ExpiryBadge expiryBadge(const QDateTime &expiry, const QDateTime &now)
{
    const QDate day = expiry.toLocalTime().date();
    // Full instants are compared, not calendar days: an expiry at 10:00 today already counts as
    // past at 10:01.
    if (expiry < now)
        return {u"Scaduto (%1)"_s.arg(plainDate(day)), QColor(0xF44336)};
    // The division drops the part day: 36 hours give 1, and less than 24 hours gives 0, shown as
    // "Tra 0 gg".
    const qint64 days = now.msecsTo(expiry) / kMsecsPerDay;
    if (days <= 30)
        return {u"Tra %1 gg"_s.arg(days), QColor(0xE57373)};
    // Only 31 to 60 arrive here: 44 / 30 = 1.47 gives 1, 45 / 30 = 1.5 gives 2.
    if (days <= 60)
        return {u"Tra ~%1 mesi"_s.arg(std::lround(double(days) / 30.0)), QColor(0xFF9800)};
    return {plainDate(day), QColor(0x2196F3)};
}

std::optional<QString> expiringLineBadge(const OperationDetailModel &line)
{
    QString text = typeText(line);
    const QString subType = line.subType.value_or(QString()).trimmed();
    if (!subType.isEmpty())
        text += u": "_s + subType;
    if (text.isEmpty())
        return std::nullopt;
    if (line.quantity >= 2)
        text += u" ×%1"_s.arg(line.quantity);
    return text;
}

QStringList operationTypeBadges(const OperationModel &operation)
{
    QStringList badges;
    for (const OperationDetailModel &line : operation.details) {
        const QString text = typeText(line);
        // Trimming only decides whether the text counts as blank; the badge keeps it as written.
        if (!text.trimmed().isEmpty())
            badges.append(text);
    }
    if (badges.isEmpty())
        badges.append(u"N/A"_s);
    return badges;
}

QColor operationBadgeColour(const QString &text)
{
    // Keys must be in upper case, because the lookup converts the text first: "Fibra" finds
    // "FIBRA".
    static const QHash<QString, QRgb> colours{
        {u"FIN"_s, 0x673AB7},     {u"FINANZIAMENTO"_s, 0x673AB7}, {u"TELEPASS"_s, 0xFF8F00}, {u"ENERGY"_s, 0xEF6C00},
        {u"ENERGIA"_s, 0xEF6C00}, {u"ENTERTAINMENT"_s, 0xC2185B}, {u"AL"_s, 0x3F51B5},       {u"MNP"_s, 0x3F51B5},
        {u"NIP"_s, 0x0097A7},     {u"FWA"_s, 0x0097A7},           {u"FIBRA"_s, 0x1565C0},    {u"MOBILE"_s, 0x1565C0},
    };
    return QColor(colours.value(text.toUpper(), 0x607D8B));
}

QString paddedDayMonth(const std::optional<QDateTime> &moment)
{
    if (!moment)
        return {};
    return moment->toLocalTime().toString(u"dd/MM"_s);
}

} // namespace korvan
