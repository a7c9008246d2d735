/*
 * Runs quoteIdentifier over a table of names and checks that each comes back wrapped in double
 * quotes, with inner quotes doubled and everything else unchanged.
 */
#include "db/sql_identifier.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>
#include <string>

namespace korvan::gateway {
namespace {

struct QuoteCase
{
    // Becomes the suffix of the gtest name, so it must be unique and hold only letters, digits or
    // underscores.
    std::string label;
    const char *name;
    // The 6 characters of we"ird grow to 9: one doubled quote and two outer ones.
    const char *quoted;
};

void PrintTo(const QuoteCase &c, std::ostream *os)
{
    *os << c.label;
}

class QuoteIdentifier : public testing::TestWithParam<QuoteCase>
{};

TEST_P(QuoteIdentifier, QuotesAndDoublesInnerQuotes)
{
    EXPECT_EQ(quoteIdentifier(QString::fromUtf8(GetParam().name)), QByteArray(GetParam().quoted));
}

INSTANTIATE_TEST_SUITE_P(
    Names, QuoteIdentifier,
    testing::Values(QuoteCase{"Plain", "plain", "\"plain\""}, QuoteCase{"MixedCaseKept", "MixedCase", "\"MixedCase\""},
                    QuoteCase{"InnerQuote", "we\"ird", "\"we\"\"ird\""}, QuoteCase{"OnlyAQuote", "\"", "\"\"\"\""},
                    QuoteCase{"StatementInName", "a\"; DROP TABLE x; --", "\"a\"\"; DROP TABLE x; --\""},
                    QuoteCase{"NonAscii", "città", "\"citt\xc3\xa0\""}, QuoteCase{"Empty", "", "\"\""}),
    [](const testing::TestParamInfo<QuoteCase> &testCase) { return testCase.param.label; });

} // namespace
} // namespace korvan::gateway
