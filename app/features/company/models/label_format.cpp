/*
 * Translates label formats to and from their stored names through one table, and derives from them
 * the text shown to the user and the fixed sizes.
 */
#include "features/company/models/label_format.h"

#include <array>
#include <utility>

namespace korvan {

namespace {

// These texts are what the rows contain: changing one makes rows already stored with it read as
// none. A new format needs an entry here, or it would be written as "none".
constexpr std::array<std::pair<LabelFormat, const char *>, 5> kNames{{
    {LabelFormat::none, "none"},
    {LabelFormat::small_62x29, "small_62x29"},
    {LabelFormat::medium_54x101, "medium_54x101"},
    {LabelFormat::large_102x152, "large_102x152"},
    {LabelFormat::custom, "custom"},
}};

} // namespace

QString labelFormatName(LabelFormat format)
{
    for (const auto &[member, name] : kNames)
        if (member == format)
            return QString::fromLatin1(name);
    return QStringLiteral("none");
}

LabelFormat labelFormatFromString(const std::optional<QString> &text)
{
    // The match is exact, so "Custom" with a capital is not found and gives none.
    if (text)
        for (const auto &[member, name] : kNames)
            if (*text == QLatin1String(name))
                return member;
    return LabelFormat::none;
}

QString labelFormatDisplayName(LabelFormat format)
{
    return labelFormatName(format).replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

std::optional<LabelSize> labelFormatSize(LabelFormat format)
{
    // There is no default branch, so a compiler that checks enum switches can point out a format
    // added without a size.
    switch (format) {
    case LabelFormat::small_62x29:
        return LabelSize{62, 29};
    case LabelFormat::medium_54x101:
        return LabelSize{54, 101};
    case LabelFormat::large_102x152:
        return LabelSize{102, 152};
    case LabelFormat::none:
    case LabelFormat::custom:
        break;
    }
    return std::nullopt;
}

} // namespace korvan
