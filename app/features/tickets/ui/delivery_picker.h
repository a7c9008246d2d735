#pragma once

#include <QDateTime>

#include <optional>

class QWidget;

namespace korvan {

// Two modal steps, a day between 1 January 2020 and 1 January 2100 and then an hour and minute, both
// starting at start; the local date and time chosen, or none when either step was cancelled.
[[nodiscard]] std::optional<QDateTime> pickDeliveryDateTime(QWidget *parent, const QDateTime &start);

} // namespace korvan
