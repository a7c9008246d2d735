/*
 * Checks how catalogue rows become brand and model records and go back to JSON, and how a search
 * text becomes a backend pattern. The record tests start from modelRow or a literal row, pass it
 * through readRecord, and compare fields or the output of writeRecord.
 */
#include "core/data/row_reader.h"
#include "features/master_data/products/data/product_repository.h"
#include "features/master_data/products/models/brand_model.h"
#include "features/master_data/products/models/model_model.h"

#include "fake_catalogue.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// A complete row except for a null is_active, which is read as true. Tests that need a broken row
// alter their own copy.
QJsonObject modelRow()
{
    return QJsonObject{
        {u"id"_s, u"m1"_s},       {u"name"_s, u"iphone 15 pro"_s},    {u"name_with_brand"_s, u"apple iphone 15 pro"_s},
        {u"brand_id"_s, u"b1"_s}, {u"is_active"_s, QJsonValue::Null}, {u"created_at"_s, u"2026-03-01T10:00:00Z"_s}};
}

TEST(CatalogueRecords, NamesAreReadTitleCasedAndWrittenTrimmedInLowerCase)
{
    const ModelModel model = readRecord<ModelModel>(modelRow());
    EXPECT_EQ(model.name, u"iPhone 15 Pro"_s);
    EXPECT_EQ(model.nameWithBrand, u"Apple iPhone 15 Pro"_s);
    EXPECT_TRUE(model.isActive);
    EXPECT_EQ(model.createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    // The written object has no name_with_brand and no created_at, though both were read. The name
    // loses its outer spaces and capitals: "  Galaxy S24 " becomes "galaxy s24".
    EXPECT_EQ(writeRecord(copyWith(model, &ModelModel::name, u"  Galaxy S24 "_s)),
              (QJsonObject{
                  {u"id"_s, u"m1"_s}, {u"name"_s, u"galaxy s24"_s}, {u"brand_id"_s, u"b1"_s}, {u"is_active"_s, true}}));

    const BrandModel brand = readRecord<BrandModel>(QJsonObject{
        {u"id"_s, u"b1"_s}, {u"name"_s, u"samsung"_s}, {u"company_id"_s, u"c1"_s}, {u"is_active"_s, false}});
    EXPECT_EQ(brand, (BrandModel{.id = u"b1"_s, .name = u"Samsung"_s, .companyId = u"c1"_s, .isActive = false}));
    // A new record has no id to write, and its company is the one named.
    EXPECT_EQ(writeRecord(BrandModel{.name = u" SAMSUNG "_s, .companyId = u"c1"_s}),
              (QJsonObject{{u"name"_s, u"samsung"_s}, {u"company_id"_s, u"c1"_s}, {u"is_active"_s, true}}));
}

TEST(CatalogueRecords, ARowWithoutARequiredTextIsRefused)
{
    // Undefined marks a key to be removed from the row, while Null and 12 are stored under it, so
    // absent, null and wrongly typed values are each tried.
    const std::vector<std::pair<QString, QJsonValue>> broken{
        {u"id"_s, QJsonValue::Undefined},         {u"name_with_brand"_s, QJsonValue::Undefined},
        {u"name_with_brand"_s, QJsonValue::Null}, {u"name_with_brand"_s, 12},
        {u"brand_id"_s, QJsonValue::Undefined},
    };
    for (const auto &[key, value] : broken) {
        QJsonObject row = modelRow();
        if (value.isUndefined())
            row.remove(key);
        else
            row.insert(key, value);
        EXPECT_THROW((void)readRecord<ModelModel>(row), RecordFormatError) << key.toStdString();
    }
    // The model's own name is the exception: a row without it is still read, with an empty name.
    QJsonObject nameless = modelRow();
    nameless.remove(u"name"_s);
    EXPECT_EQ(readRecord<ModelModel>(nameless).name, QString());
}

TEST(CatalogueRecords, AModelIsShownByItsBrandAndModelNameElseByItsOwn)
{
    EXPECT_EQ((ModelModel{.name = u"X"_s, .nameWithBrand = u"Apple X"_s}).displayName(), u"Apple X"_s);
    EXPECT_EQ((ModelModel{.name = u"X"_s}).displayName(), u"X"_s);
}

TEST(CatalogueSearchPattern, TheBackendsWildcardsInATextStandForThemselves)
{
    // Percent signs, underscores and backslashes get a backslash before them, and the whole is
    // wrapped in percent signs: "50%" becomes %50\%%. An asterisk turns into a bare underscore,
    // which matches one character of any kind. Commas, brackets and quotes pass unchanged.
    const std::vector<std::pair<QString, QString>> cases{
        {u"iph"_s, u"%iph%"_s},       {u"50%"_s, u"%50\\%%"_s}, {u"a_b"_s, u"%a\\_b%"_s},
        {u"c:\\x"_s, u"%c:\\\\x%"_s}, {u"a*b"_s, u"%a_b%"_s},   {u"(x, y) 'z' \"w\""_s, u"%(x, y) 'z' \"w\"%"_s},
    };
    for (const auto &[text, pattern] : cases)
        EXPECT_EQ(containsPattern(text), pattern) << text.toStdString();
}

} // namespace
} // namespace korvan
