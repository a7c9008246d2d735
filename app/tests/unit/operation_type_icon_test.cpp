/*
 * Draws the icon of each operation category in red, looks for a clearly red pixel and compares the
 * pictures with one another.
 */
#include "features/operations/ui/operation_type_icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

namespace korvan {
namespace {

// Every category has an icon of its own, painted in the colour asked for.
TEST(OperationTypeIconTable, EachCategoryDrawsItsOwnPicture)
{
    QSet<QByteArray> pictures;
    for (const OperationType type : allOperationTypes()) {
        const QImage image = operationTypePixmap(type, 24, Qt::red).toImage();
        ASSERT_FALSE(image.isNull());
        bool painted = false;
        // Stops at the first pixel that is more than half opaque and strongly red, so faint
        // smoothed edges do not count.
        for (int y = 0; y < image.height() && !painted; ++y)
            for (int x = 0; x < image.width() && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 128 && qRed(image.pixel(x, y)) > 200;
        EXPECT_TRUE(painted) << operationTypeValue(type).toStdString();
        pictures.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
    }
    // The set merges equal byte sequences, so two categories with the same picture would leave it
    // too small.
    EXPECT_EQ(pictures.size(), allOperationTypes().size());
}

} // namespace
} // namespace korvan
