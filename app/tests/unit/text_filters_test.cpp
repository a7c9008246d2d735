/*
 * Checks the helpers that prepare text for query filters: which texts count as a UUID, how a
 * quoted equality escapes its value, and how an instant is written with its offset.
 */
#include "core/data/text_filters.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(TextFiltersTable, OnlyTheUsualUuidFormPasses)
{
    // The refused texts are mostly near misses, among them a valid id with a filter clause or a
    // newline behind it, which a match on the beginning alone would let through.
    const struct
    {
        QString text;
        bool uuid;
    } cases[] = {{u"5f0c6a0e-3b1d-4c7e-9a51-2d7f1e0b9c44"_s, true},
                 {u"5F0C6A0E-3B1D-4C7E-9A51-2D7F1E0B9C44"_s, true},
                 {u"{5f0c6a0e-3b1d-4c7e-9a51-2d7f1e0b9c44}"_s, false},
                 {u"5f0c6a0e-3b1d-4c7e-9a51-2d7f1e0b9c44,store_id.is.null"_s, false},
                 {u"5f0c6a0e-3b1d-4c7e-9a51-2d7f1e0b9c44\n"_s, false},
                 {u"5f0c6a0e3b1d4c7e9a512d7f1e0b9c44"_s, false},
                 {u"zf0c6a0e-3b1d-4c7e-9a51-2d7f1e0b9c44"_s, false},
                 {u"5f0c6a0e-3b1d-4c7e-9a51-2d7f1e0b9c4g"_s, false},
                 {u"5f0c6a0e-3b1d-4c7e-9a51_2d7f1e0b9c44"_s, false},
                 {QString(), false}};
    for (const auto &c : cases)
        EXPECT_EQ(isUuidText(c.text), c.uuid) << c.text.toStdString();
}

TEST(TextFiltersTable, QuotesEqualitiesAndKeepsTheOffsetOfInstants)
{
    // Without the C++ escapes, a"b\c becomes "a\"b\\c": quote and backslash each gain a backslash,
    // so the value cannot end its own quotes.
    EXPECT_EQ(quotedEquality(u"store_id"_s, u"a\"b\\c"_s), u"store_id.eq.\"a\\\"b\\\\c\""_s);
    const QDateTime winter(QDate(2026, 12, 1), QTime(0, 0), QTimeZone(3600));
    EXPECT_EQ(instantText(winter), u"2026-12-01T00:00:00.000+01:00"_s);
    // Takes the machine's own zone, so the text is read back and compared by epoch milliseconds,
    // which holds wherever the tests run.
    const QDateTime local(QDate(2026, 7, 1), QTime(0, 0));
    const QDateTime back = QDateTime::fromString(instantText(local), Qt::ISODateWithMs);
    EXPECT_EQ(back.toMSecsSinceEpoch(), local.toMSecsSinceEpoch()) << "a local time is sent as its own instant";
}

} // namespace
} // namespace korvan
