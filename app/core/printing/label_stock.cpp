/*
 * Picks the label size to use and gives it as a page in points, with the sides swapped when the
 * stock is fed vertically.
 */
#include "core/printing/label_stock.h"

namespace korvan {

LabelStock LabelStock::of(std::optional<double> widthMm, std::optional<double> heightMm, bool vertical,
                          LabelStock fallback)
{
    LabelStock stock = fallback;
    stock.vertical = vertical;
    // One missing, zero or negative side drops both, so sizes are never mixed.
    if (widthMm && heightMm && *widthMm > 0 && *heightMm > 0) {
        stock.widthMm = *widthMm;
        stock.heightMm = *heightMm;
    }
    return stock;
}

double LabelStock::pageWidth() const
{
    return (vertical ? heightMm : widthMm) * kPointsPerMm;
}

double LabelStock::pageHeight() const
{
    return (vertical ? widthMm : heightMm) * kPointsPerMm;
}

QPageSize LabelStock::pageSize() const
{
    // ExactMatch keeps Qt from snapping to a standard size nearby.
    return QPageSize(QSizeF(pageWidth(), pageHeight()), QPageSize::Point, QString(), QPageSize::ExactMatch);
}

} // namespace korvan
