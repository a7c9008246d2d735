/*
 * Table-driven checks of the text helpers: the tests walk inputs paired with expected results and
 * print the quoted input on a mismatch. They pin the casing of names with product spellings, the
 * split of a file name into extension and stem, and the image test on paths and bare extensions.
 * No state is shared, so the tests can run in any order.
 */
#include "core/utils/image_utils.h"
#include "core/utils/string_extensions.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace korvan {
namespace {

TEST(StringExtensionsTest, MyFormatTitleCasesNames)
{
    // Product spellings also match inside a word: "superiphone" ends as "superiPhone", while in
    // "ipadipad" the second match stays lower case.
    const std::vector<std::pair<QString, QString>> cases{
        {"  mario   ROSSI  ", "Mario Rossi"},
        {"APPLE IPHONE 15 pro", "Apple iPhone 15 Pro"},
        {"ipad air", "iPad Air"},
        {"imac", "iMac"},
        {"   ", ""},
        {"", ""},
        {"superiphone", "superiPhone"},
        {"ip ipadipad", "Ip iPadipad"},
        {"niccolò dell'acqua", "Niccolò Dell'acqua"},
        // Only blanks separate words.
        {"anna\tmaria bianchi", "Anna\tmaria Bianchi"},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(myFormat(input), expected) << '"' << input.toStdString() << '"';
}

TEST(StringExtensionsTest, FileNamesSplitAtTheLastFullStop)
{
    struct Case
    {
        QString name, extension, withoutExtension;
    };
    // The full stop belongs to neither half: ".env" is all extension with an empty stem, and
    // "scan." is all stem.
    const std::vector<Case> cases{
        {"Foto.Cliente.JPG", "jpg", "Foto.Cliente"},
        {"README", "", "README"},
        {"  ", "", ""},
        {"scan.", "", "scan"},
        // Only the blank test trims: a trailing blank stays in the extension.
        {"doc.PDF ", "pdf ", "doc"},
        {".env", "env", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fileExtension(c.name), c.extension) << '"' << c.name.toStdString() << '"';
        EXPECT_EQ(fileNameWithoutExtension(c.name), c.withoutExtension) << '"' << c.name.toStdString() << '"';
    }
}

TEST(StringExtensionsTest, ImagePathsHaveOneOfTheFiveExtensions)
{
    const std::vector<std::pair<QString, bool>> cases{
        {"scan.", false},      {"doc.PDF", false}, {"x.WebP", true},  {"a/b.c/photo.jpeg", true},
        {"archive.bmp", true}, {"README", false},  {"img.png", true}, {"img.jpg", true},
    };
    for (const auto &[path, image] : cases)
        EXPECT_EQ(ImageUtils::isImagePath(path), image) << '"' << path.toStdString() << '"';
    // Here case and full stops are ignored, wherever the stops sit, so ".JPG" and "p.n.g" both
    // pass.
    EXPECT_TRUE(ImageUtils::isImageExtension(".JPG"));
    EXPECT_TRUE(ImageUtils::isImageExtension("p.n.g"));
    EXPECT_FALSE(ImageUtils::isImageExtension("gif"));
    EXPECT_FALSE(ImageUtils::isImageExtension(""));
}

} // namespace
} // namespace korvan
