#pragma once

#include <QPageSize>

#include <optional>

namespace korvan {

inline constexpr double kPointsPerMm = 72.0 / 25.4;

// A roll of labels as the company set it up for its label printer: millimetres as the stock is sold, before
// the turn of a stock fed vertically.
struct LabelStock
{
    double widthMm = 0;
    double heightMm = 0;
    bool vertical = false;

    // The company's size when it gives both sides, else the fallback's; the feed direction is the company's.
    [[nodiscard]] static LabelStock of(std::optional<double> widthMm, std::optional<double> heightMm, bool vertical,
                                       LabelStock fallback);

    // The page in points, turned when the stock is fed vertically.
    [[nodiscard]] double pageWidth() const;
    [[nodiscard]] double pageHeight() const;
    [[nodiscard]] QPageSize pageSize() const;

    bool operator==(const LabelStock &) const = default;
};

} // namespace korvan
