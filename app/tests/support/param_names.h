#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace korvan::testing {

// A case's phrase as a test name ("store without id" → "StoreWithoutId"), so that runs and CTest list read as
// words rather than an index and a byte dump.
[[nodiscard]] inline std::string camelName(std::string_view phrase)
{
    std::string name;
    bool upper = true;
    for (const char c : phrase) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}

// Name generator for a table of cases whose struct has a `name` phrase.
struct CaseName
{
    template<typename Case>
    [[nodiscard]] std::string operator()(const ::testing::TestParamInfo<Case> &info) const
    {
        return camelName(info.param.name);
    }
};

} // namespace korvan::testing
