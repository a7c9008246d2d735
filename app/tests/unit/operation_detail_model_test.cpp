/*
 * Reads operation lines from JSON rows and writes them back, checking what each direction does
 * with odd, empty or missing values. Reading goes through readRecord and writing through
 * writeRecord, and the two aren't mirror images: reading trims and repairs stored values, while
 * writing leaves out some keys without a value, writes null for some emptied fields and takes ids
 * from the embedded records before the plain ones.
 */
#include "features/operations/models/operation_detail_model.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Starts from a row with the three ids and lays the extra keys over it; insert replaces an
// existing key, so a test can also override an id.
OperationDetailModel lineWith(const QJsonObject &extra)
{
    QJsonObject row{{u"id"_s, u"l1"_s}, {u"operation_id"_s, u"o1"_s}, {u"company_id"_s, u"c1"_s}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        row.insert(it.key(), it.value());
    return readRecord<OperationDetailModel>(row);
}

TEST(OperationDetailModelTable, QuantityReadsAsAtLeastOneWholePiece)
{
    // Zero, negative and null quantities read as 1, and a fraction is cut, not rounded: 2.9 gives
    // 2.
    const struct
    {
        QJsonValue stored;
        int quantity;
    } cases[] = {{0, 1}, {-3, 1}, {QJsonValue::Null, 1}, {2.9, 2}, {4, 4}};
    for (const auto &c : cases)
        EXPECT_EQ(lineWith({{u"quantity"_s, c.stored}}).quantity, c.quantity) << c.stored.toDouble();
    // The lower bound holds on writing too, so a zero set in memory after reading goes out as 1.
    OperationDetailModel zero = lineWith({});
    zero.quantity = 0;
    EXPECT_EQ(writeRecord(zero).value(u"quantity"_s).toInt(), 1);
}

TEST(OperationDetailModelTable, ReadsTypeExpiryAndEmbeds)
{
    const OperationDetailModel line = lineWith({
        {u"type"_s, u" telepass "_s},
        {u"expiration_date"_s, u"2027-02-28T00:00:00"_s},
        {u"providers"_s, QJsonObject{{u"id"_s, u"p9"_s}, {u"company_id"_s, u"c1"_s}, {u"name"_s, u"nerox"_s}}},
        {u"models"_s, QJsonValue::Null},
    });
    EXPECT_EQ(line.type, OperationType::telepass);
    ASSERT_TRUE(line.expirationDate);
    EXPECT_EQ(line.expirationDate->date(), QDate(2027, 2, 28));
    EXPECT_EQ(line.expirationDate->time().hour(), 0) << "an expiry is not moved to another zone";
    ASSERT_TRUE(line.provider);
    EXPECT_EQ(line.provider->id, u"p9"_s);
    EXPECT_FALSE(line.model);
    // An unreadable expiry fails the whole read instead of leaving the date empty.
    EXPECT_THROW((void)lineWith({{u"expiration_date"_s, u"domani"_s}}), std::exception);
}

TEST(OperationDetailModelTable, WritesOnlyTheKeysThatHoldSomethingAndClearsEmptiedFields)
{
    OperationDetailModel bare;
    bare.description = u""_s;
    bare.subType = u""_s;
    const QJsonObject written = writeRecord(bare);
    // These keys are left out when they have no value, whereas the three below are written as null
    // even when nothing was set, as with the expiry here.
    for (const QString &absent : {u"id"_s, u"operation_id"_s, u"type"_s, u"provider_id"_s, u"model_id"_s,
                                  u"company_id"_s, u"last_campaign_id"_s, u"created_at"_s, u"providers"_s})
        EXPECT_FALSE(written.contains(absent)) << absent.toStdString();
    for (const QString &cleared : {u"description"_s, u"sub_type"_s, u"expiration_date"_s})
        EXPECT_TRUE(written.value(cleared).isNull() && written.contains(cleared)) << cleared.toStdString();
    EXPECT_EQ(written.value(u"quantity"_s).toInt(), 1);

    OperationDetailModel full = lineWith(
        {{u"type"_s, u"Energy"_s}, {u"sub_type"_s, u"Luce"_s}, {u"expiration_date"_s, u"2027-02-28T09:30:00"_s}});
    const QJsonObject map = writeRecord(full);
    EXPECT_EQ(map.value(u"id"_s), u"l1"_s);
    EXPECT_EQ(map.value(u"type"_s), u"Energy"_s);
    EXPECT_EQ(map.value(u"sub_type"_s), u"Luce"_s);
    // Milliseconds are written out even though the text read had none.
    EXPECT_EQ(map.value(u"expiration_date"_s), u"2027-02-28T09:30:00.000"_s);
}

TEST(OperationDetailModelTable, ProviderAndModelIdsComeFromTheEmbedsFirst)
{
    const struct
    {
        // An empty embedded id counts as missing, so the plain id takes over; with both empty the
        // key is left out.
        std::optional<QString> embeddedId;
        std::optional<QString> plainId;
        std::optional<QString> written;
    } cases[] = {
        {u"embedded"_s, u"plain"_s, u"embedded"_s},
        {u""_s, u"plain"_s, u"plain"_s},
        {std::nullopt, u"plain"_s, u"plain"_s},
        {u""_s, u""_s, std::nullopt},
    };
    for (const auto &c : cases) {
        OperationDetailModel line;
        line.provider = ProviderModel{};
        line.provider->id = c.embeddedId;
        line.providerId = c.plainId;
        line.model = ModelModel{};
        line.model->id = c.embeddedId;
        line.modelId = c.plainId;
        const QJsonObject map = writeRecord(line);
        for (const QString &key : {u"provider_id"_s, u"model_id"_s}) {
            EXPECT_EQ(map.contains(key), c.written.has_value()) << key.toStdString();
            if (c.written) {
                EXPECT_EQ(map.value(key).toString(), *c.written) << key.toStdString();
            }
        }
    }
}

} // namespace
} // namespace korvan
