/*
 * Defines two small record types, Part and Sample, whose column lists tie JSON names to members,
 * and checks how readRecord, writeRecord, patchOf and copyWith treat them. JSON text goes through
 * json() into readRecord, which fills a Sample or throws RecordFormatError; writeRecord turns a
 * Sample back into an object, and patchOf compares two of them. The tests share no mutable state,
 * so their order does not matter.
 */
#include "core/data/record.h"
#include "param_names.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <ostream>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

enum class Tint { plain, bright };

QString tintName(Tint tint)
{
    return tint == Tint::bright ? u"bright"_s : u"plain"_s;
}

// Total on purpose of the tint column: no text, an unknown name or another case such as "BRIGHT"
// all give plain, because the comparison is exact and an empty optional equals no text.
Tint tintFromText(const std::optional<QString> &text)
{
    return text == u"bright"_s ? Tint::bright : Tint::plain;
}

// The strict counterpart for lists: an unknown name gives none, which lets the list column drop
// the entry instead of turning it into plain.
std::optional<Tint> knownTint(const std::optional<QString> &text)
{
    if (text == u"bright"_s || text == u"plain"_s)
        return tintFromText(text);
    return std::nullopt;
}

struct Part
{
    std::optional<QString> id;
    QString label;

    // The list is built on the first call and shared by all later ones, so the columns must not
    // depend on a particular record.
    static const Columns<Part> &columns()
    {
        static const Columns<Part> list{column::requiredId(&Part::id), column::requiredText(u"label"_s, &Part::label)};
        return list;
    }
    bool operator==(const Part &) const = default;
};

// Every kind of column once, on a record of its own.
struct Sample
{
    std::optional<QString> id;
    QString code;
    // Differs from the column's default "senza titolo", so a test can tell a title set by a read
    // from one that was left alone.
    QString title = u"untouched"_s;
    std::optional<QString> note;
    std::optional<QString> hint;
    // False here but true as the column's default, so a read without the flag must change it.
    bool enabled = false;
    std::optional<double> weight;
    std::optional<QDateTime> createdAt;
    QStringList tags;
    Tint tint = Tint::plain;
    QList<Tint> tints;
    std::vector<Part> linkedParts;
    std::optional<QList<Part>> parts;

    static const Columns<Sample> &columns()
    {
        // The names are the JSON keys. The id, created_at, part_links and parts columns have rules
        // of their own on writing: the id is left out when blank, and the other three are read but
        // not written.
        static const Columns<Sample> list{
            column::id(&Sample::id),
            column::requiredText(u"code"_s, &Sample::code),
            column::text(u"title"_s, &Sample::title, u"senza titolo"_s),
            column::optionalText(u"note"_s, &Sample::note),
            column::omittedWhenNull(column::optionalText(u"hint"_s, &Sample::hint)),
            column::flag(u"enabled"_s, &Sample::enabled, true),
            column::optionalReal(u"weight"_s, &Sample::weight),
            column::dateTime(u"created_at"_s, &Sample::createdAt),
            column::textList(u"tags"_s, &Sample::tags),
            column::enumeration(u"tint"_s, &Sample::tint, &tintFromText, &tintName),
            column::enumerationList(u"tints"_s, &Sample::tints, &knownTint, &tintName),
            column::linked(u"part_links"_s, u"part"_s, &Sample::linkedParts),
            column::embedded(u"parts"_s, &Sample::parts),
        };
        return list;
    }
    bool operator==(const Sample &) const = default;
};

// Text that does not parse gives an empty object rather than an error, so a row has to be valid
// JSON to test what its name says.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

struct BadRow
{
    const char *name;
    const char *row;
};

// GoogleTest finds this overload by its name and argument type and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const BadRow &c, std::ostream *os)
{
    *os << c.name;
}

class RecordFormat : public ::testing::TestWithParam<BadRow>
{};

TEST_P(RecordFormat, FailsTheWholeRead)
{
    EXPECT_THROW((void)readRecord<Sample>(json(GetParam().row)), RecordFormatError);
}

// The first three rows break the required code itself. The others carry a valid code, so the
// failure can come only from the column that the case names.
INSTANTIATE_TEST_SUITE_P(
    Rows, RecordFormat,
    ::testing::Values(
        BadRow{"required absent", R"({})"}, BadRow{"required null", R"({"code":null})"},
        BadRow{"required a number", R"({"code":7})"}, BadRow{"tolerant text a flag", R"({"code":"a","title":true})"},
        BadRow{"flag a text", R"({"code":"a","enabled":"sì"})"},
        BadRow{"real a text", R"({"code":"a","weight":"1,5"})"},
        BadRow{"list of numbers", R"({"code":"a","tags":[1]})"},
        BadRow{"embedded not a list", R"({"code":"a","parts":{}})"},
        BadRow{"embedded record without its required column", R"({"code":"a","parts":[{"id":"p1"}]})"},
        BadRow{"embedded record without its required id", R"({"code":"a","part_links":[{"part":{"label":"uno"}}]})"},
        BadRow{"id a number", R"({"id":5,"code":"a"})"}, BadRow{"enumeration a number", R"({"code":"a","tint":3})"}),
    testing::CaseName());

TEST(RecordColumns, AbsentOrNullTolerantColumnsTakeTheirDefaults)
{
    // The first row leaves the tolerant columns out and the second sets them to null; both must
    // read the same.
    for (const char *row : {R"({"code":"a"})", R"({"code":"a","title":null,"note":null,"enabled":null,"weight":null,
                                                    "tags":null,"tint":null,"tints":null,"parts":null})"}) {
        const Sample sample = readRecord<Sample>(json(row));
        EXPECT_EQ(sample.id, std::nullopt);
        EXPECT_EQ(sample.title, "senza titolo");
        EXPECT_EQ(sample.note, std::nullopt);
        EXPECT_TRUE(sample.enabled);
        EXPECT_EQ(sample.weight, std::nullopt);
        EXPECT_TRUE(sample.tags.isEmpty());
        EXPECT_EQ(sample.tint, Tint::plain);
        EXPECT_EQ(sample.parts, std::nullopt);
    }
}

TEST(RecordColumns, EnumerationsFallBackAndListsDropUnknownNames)
{
    const Sample sample = readRecord<Sample>(
        json(R"({"code":"a","tint":"BRIGHT","tints":["bright","neon","plain"],"created_at":"ieri"})"));
    // "BRIGHT" falls back to plain, "neon" vanishes while its neighbours keep their order, and
    // "ieri", which is no date, reads as none without failing the row.
    EXPECT_EQ(sample.tint, Tint::plain);
    EXPECT_EQ(sample.tints, (QList<Tint>{Tint::bright, Tint::plain}));
    EXPECT_EQ(sample.createdAt, std::nullopt);
}

TEST(RecordColumns, EmbeddedRowsReadInOrderSkippingEmptyLinks)
{
    // Each link wraps its record under "part". The null one is skipped, so three links give the
    // two parts p2 and p3.
    const Sample sample = readRecord<Sample>(json(R"({"code":"a","parts":[{"id":"p1","label":"uno"}],
        "part_links":[{"part":null},{"part":{"id":"p2","label":"due"}},{"part":{"id":"p3","label":"tre"}}]})"));
    ASSERT_TRUE(sample.parts.has_value());
    EXPECT_EQ(*sample.parts, (QList<Part>{Part{u"p1"_s, u"uno"_s}}));
    EXPECT_EQ(sample.linkedParts, (std::vector<Part>{Part{u"p2"_s, u"due"_s}, Part{u"p3"_s, u"tre"_s}}));
}

TEST(RecordColumns, WritesEveryWrittenColumnButNotTheReadOnlyOnes)
{
    Sample sample = readRecord<Sample>(json(R"({"code":"a","created_at":"2024-05-01T10:00:00Z","weight":2.5,
        "tags":["x"],"tint":"bright","tints":["plain"],"parts":[],"part_links":[]})"));
    QJsonObject row = writeRecord(sample);
    // The empty note is written as null, whereas the empty hint is left out by omittedWhenNull.
    // The title appears with the default it got from the read.
    EXPECT_EQ(row, json(R"({"code":"a","title":"senza titolo","note":null,"enabled":true,"weight":2.5,
                             "tags":["x"],"tint":"bright","tints":["plain"]})"));

    sample.id = u"  "_s;
    EXPECT_FALSE(writeRecord(sample).contains("id")) << "a blank id is no id";
    sample.id = u"s1"_s;
    sample.hint = u"h"_s;
    row = writeRecord(sample);
    EXPECT_EQ(row.value("id").toString(), "s1");
    EXPECT_EQ(row.value("hint").toString(), "h");
    EXPECT_EQ(readRecord<Sample>(row).hint, "h");
}

TEST(RecordColumns, PatchHoldsOnlyTheChangedWrittenColumns)
{
    Sample before = readRecord<Sample>(
        json(R"({"id":"s1","code":"a","note":"n","tags":["x"],"created_at":"2024-05-01T10:00:00Z"})"));
    // Gives the hint a value on both sides, so that clearing it later counts as a change.
    before.hint = u"h"_s;
    EXPECT_TRUE(patchOf(before, before).isEmpty());

    // Starts from an equal copy and touches just the id and columns that are not written, which
    // must leave the patch empty.
    Sample after = before;
    after.id = u"other"_s;
    after.createdAt.reset();
    after.parts = QList<Part>{};
    EXPECT_TRUE(patchOf(before, after).isEmpty()) << "the id and read-only columns are never patched";

    after.title = u"nuovo"_s;
    after.note.reset();
    after.hint.reset();
    after.tags.append(u"y"_s);
    after.tint = Tint::bright;
    // The cleared hint appears as null here although a full write would omit it: a patch without
    // the key would say that nothing changed. A changed list is sent whole, so tags holds both x
    // and y.
    EXPECT_EQ(patchOf(before, after),
              json(R"({"title":"nuovo","note":null,"hint":null,"tags":["x","y"],"tint":"bright"})"));
}

TEST(RecordColumns, CopyWithReplacesTheGivenFieldsAndNoneKeepsThem)
{
    Sample sample;
    sample.note = u"n"_s;
    sample.weight = 1.0;
    // Arguments come in pairs of member and value. An empty optional means "keep", so the note
    // stays "n" and the weight 1.0; a member therefore cannot be cleared this way and has to be
    // reset directly.
    const Sample copy = copyWith(sample, &Sample::code, u"b"_s, &Sample::note, std::optional<QString>(),
                                 &Sample::weight, std::nullopt, &Sample::enabled, true, &Sample::tint,
                                 std::optional(Tint::bright), &Sample::title, std::optional<QString>());
    EXPECT_EQ(copy.code, "b");
    EXPECT_EQ(copy.note, "n");
    EXPECT_EQ(copy.weight, 1.0);
    EXPECT_TRUE(copy.enabled);
    EXPECT_EQ(copy.tint, Tint::bright);
    EXPECT_EQ(copy.title, "untouched");
    EXPECT_EQ(copyWith(sample, &Sample::note, u"m"_s).note, "m");
    EXPECT_EQ(copyWith(sample), sample);
}

TEST(RecordColumns, RoundTripKeepsEveryWrittenValue)
{
    const Sample sample = readRecord<Sample>(json(
        R"({"id":"s1","code":"a","title":"t","note":"n","hint":"h","enabled":false,"weight":3,"tags":["x","y"],
            "tint":"bright","tints":["bright"]})"));
    // Equality covers the read-only members too, so the row leaves them out; they would be lost on
    // the way through writeRecord.
    EXPECT_EQ(readRecord<Sample>(writeRecord(sample)), sample);
}

} // namespace
} // namespace korvan
