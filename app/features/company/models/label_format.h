#pragma once

#include <QString>

#include <optional>

namespace korvan {

// The adhesive labels the company prints; stored as the member's name.
enum class LabelFormat { none, small_62x29, medium_54x101, large_102x152, custom };

[[nodiscard]] QString labelFormatName(LabelFormat format);
// Unknown or absent text gives none.
[[nodiscard]] LabelFormat labelFormatFromString(const std::optional<QString> &text);
// "SMALL 62X29": the name with blanks for underscores, in capitals.
[[nodiscard]] QString labelFormatDisplayName(LabelFormat format);

inline constexpr LabelFormat kLabelFormats[] = {LabelFormat::none, LabelFormat::small_62x29, LabelFormat::medium_54x101,
                                                LabelFormat::large_102x152, LabelFormat::custom};

struct LabelSize
{
    double width = 0;
    double height = 0;
};

// The width and height a fixed format sets; none for none and custom, which keep the sizes there are.
[[nodiscard]] std::optional<LabelSize> labelFormatSize(LabelFormat format);

} // namespace korvan
