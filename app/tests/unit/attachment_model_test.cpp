/*
 * Checks how table rows become AttachmentModel values and go back, which stored file and bucket a
 * model points to, and how object keys and content types are built. The reading tests start from
 * row(), a minimal readable row, and lay their own columns over it, so a case differs only in what
 * it is about. The path tests call AttachmentPaths with plain strings and need no row. No test
 * leaves state for another, so their order does not matter.
 */
#include "core/data/app_exception.h"
#include "core/data/row_reader.h"
#include "features/attachments/models/attachment_model.h"
#include "features/attachments/models/attachment_storage_paths.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// The base holds exactly the columns a read cannot do without. A column in extra replaces the base
// one of the same name, because insert() overwrites.
QJsonObject row(QJsonObject extra = {})
{
    QJsonObject base{
        {u"id"_s, u"a1"_s}, {u"name"_s, u"scan"_s}, {u"extension"_s, u"pdf"_s}, {u"company_id"_s, u"c1"_s}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

TEST(AttachmentRecord, ReadsARowWithEveryColumn)
{
    const AttachmentModel file =
        readRecord<AttachmentModel>(row({{u"created_at"_s, u"2026-03-01T10:20:30.123456+00:00"_s},
                                         {u"ticket_id"_s, u"t1"_s},
                                         {u"customer_id"_s, u"cu1"_s},
                                         {u"storage_path"_s, u"c1/ticket/t1/1_scan.pdf"_s},
                                         {u"thumbnail_path"_s, u"c1/thumb.jpg"_s},
                                         {u"cropped_storage_path"_s, QJsonValue::Null},
                                         {u"view_mode"_s, u"original"_s},
                                         {u"file_size"_s, 2048}}));
    EXPECT_EQ(file.id, u"a1"_s);
    ASSERT_TRUE(file.createdAt);
    // The six decimals of the column are cut to milliseconds: .123456 reads as 123. Converting to
    // UTC first keeps the check independent of the machine's time zone.
    EXPECT_EQ(file.createdAt->toUTC().time(), QTime(10, 20, 30, 123));
    EXPECT_EQ(file.ticketId, u"t1"_s);
    EXPECT_EQ(file.customerId, u"cu1"_s);
    // This column is absent from the row while the cropped path is present but null; both read as
    // none.
    EXPECT_FALSE(file.operationId);
    EXPECT_EQ(file.storagePath, u"c1/ticket/t1/1_scan.pdf"_s);
    EXPECT_EQ(file.thumbnailPath, u"c1/thumb.jpg"_s);
    EXPECT_FALSE(file.croppedStoragePath);
    EXPECT_EQ(file.viewMode, AttachmentViewMode::original);
    EXPECT_EQ(file.fileSize, 2048);
    EXPECT_EQ(file.companyId, u"c1"_s);
    EXPECT_FALSE(file.localBytes);
}

TEST(AttachmentRecord, FileSizeNeverFailsARead)
{
    // Whole numbers are accepted as number or as text. Anything else reads as 0 and is not
    // rounded: 12.5 gives 0, not 12. The line after the loop covers a row without the column.
    const struct
    {
        QJsonValue given;
        qint64 read;
    } cases[] = {{u"2048"_s, 2048}, {2048, 2048}, {QJsonValue::Null, 0}, {u"12.5"_s, 0}, {12.5, 0}, {u"dodici"_s, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(readRecord<AttachmentModel>(row({{u"file_size"_s, c.given}})).fileSize, c.read)
            << c.given.toVariant().toString().toStdString();
    EXPECT_EQ(readRecord<AttachmentModel>(row()).fileSize, 0);
}

TEST(AttachmentRecord, ViewModeReadsOnlyItsTwoWordsInAnyCase)
{
    // Surrounding blanks and case are ignored. An unknown word reads as none instead of failing
    // the row, so a mode this program does not know still leaves the file readable.
    const struct
    {
        QJsonValue given;
        std::optional<AttachmentViewMode> read;
    } cases[] = {{u"  CROPPED "_s, AttachmentViewMode::cropped},
                 {u"Original"_s, AttachmentViewMode::original},
                 {u"rotated"_s, std::nullopt},
                 {QJsonValue::Null, std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(readRecord<AttachmentModel>(row({{u"view_mode"_s, c.given}})).viewMode, c.read);
}

TEST(AttachmentRecord, ARowWithoutItsRequiredTextsOrWithABadDateCannotBeRead)
{
    // Each round starts from a fresh row, so exactly one required column is missing at a time.
    for (const QString &key : {u"id"_s, u"name"_s, u"extension"_s, u"company_id"_s}) {
        QJsonObject missing = row();
        missing.remove(key);
        EXPECT_THROW((void)readRecord<AttachmentModel>(missing), RecordFormatError) << key.toStdString();
    }
    // Unlike the file size, a date that cannot be parsed fails the whole read; only a null date is
    // taken as none.
    EXPECT_THROW((void)readRecord<AttachmentModel>(row({{u"created_at"_s, u"ieri"_s}})), RecordFormatError);
    EXPECT_FALSE(readRecord<AttachmentModel>(row({{u"created_at"_s, QJsonValue::Null}})).createdAt);
}

TEST(AttachmentRecord, AnInsertSendsOnlyTheParentItBelongsTo)
{
    AttachmentModel file{.name = u"scan"_s,
                         .extension = u"pdf"_s,
                         .storagePath = u"c1/ticket/t1/1_scan.pdf"_s,
                         .fileSize = 10,
                         .companyId = u"c1"_s};
    file.ticketId = u"t1"_s;
    const QJsonObject written = writeRecord(file);
    // keys() gives the names in alphabetical order, so the expected list must be sorted as well.
    // The id and the parents other than the ticket were never set, and they must be left out of
    // the row altogether, not sent as null.
    EXPECT_EQ(written.keys(), (QStringList{u"company_id"_s, u"extension"_s, u"file_size"_s, u"name"_s,
                                           u"storage_path"_s, u"ticket_id"_s}));
}

TEST(AttachmentRecord, EffectiveStoragePathFollowsTheViewMode)
{
    const std::optional<QString> none;
    // The mode picks the preferred path, and the other one steps in when that is missing or empty:
    // original with an empty storage path and "c" cropped shows "c". No mode acts like cropped.
    // When neither path has text the result is none, not an empty string.
    const struct
    {
        std::optional<AttachmentViewMode> mode;
        std::optional<QString> storage;
        std::optional<QString> cropped;
        std::optional<QString> shown;
    } cases[] = {
        {AttachmentViewMode::cropped, u"o"_s, u"c"_s, u"c"_s},
        {AttachmentViewMode::cropped, u"o"_s, u""_s, u"o"_s},
        {AttachmentViewMode::original, u"o"_s, u"c"_s, u"o"_s},
        {AttachmentViewMode::original, u""_s, u"c"_s, u"c"_s},
        {AttachmentViewMode::original, u""_s, none, none},
        {std::nullopt, u"o"_s, u"c"_s, u"c"_s},
        {std::nullopt, u"o"_s, u""_s, u"o"_s},
    };
    for (const auto &c : cases) {
        const AttachmentModel file{.storagePath = c.storage, .croppedStoragePath = c.cropped, .viewMode = c.mode};
        EXPECT_EQ(file.effectiveStoragePath(), c.shown);
    }
}

TEST(AttachmentRecord, IsPdfByItsExtensionWhateverItsCaseAndDots)
{
    for (const QString &extension : {u"PDF"_s, u".pdf"_s, u"pdf"_s})
        EXPECT_TRUE(AttachmentModel{.extension = extension}.isPdf()) << extension.toStdString();
    // The whole extension has to match; one that merely begins with "pdf" is not enough.
    EXPECT_FALSE(AttachmentModel{.extension = u"pdfx"_s}.isPdf());
}

TEST(AttachmentRecord, EqualityCoversTheBytesAndCopiesNeverClearAField)
{
    const AttachmentModel file{.name = u"a"_s, .storagePath = u"p"_s, .localBytes = QByteArray("1")};
    AttachmentModel other = file;
    other.localBytes = QByteArray("2");
    EXPECT_NE(file, other);
    // An empty optional passed to copyWith() means "keep", so storagePath stays "p" while the name
    // changes. It follows that copyWith() cannot be used to clear a field.
    const AttachmentModel copied =
        copyWith(file, &AttachmentModel::storagePath, std::optional<QString>(), &AttachmentModel::name, u"b"_s);
    EXPECT_EQ(copied.storagePath, u"p"_s);
    EXPECT_EQ(copied.name, u"b"_s);
}

TEST(AttachmentRecord, ParentTypesKnowTheirKeyBucketAndName)
{
    // Every row is checked in both directions, from type to name and back. Only the shipping
    // document uses the company documents bucket. The table is written by hand, so a new parent
    // type is covered only once it has a row here.
    const struct
    {
        AttachmentParentType type;
        QString name;
        QString key;
        Bucket bucket;
    } cases[] = {
        {AttachmentParentType::operation, u"operation"_s, u"operation_id"_s, Bucket::documents},
        {AttachmentParentType::ticket, u"ticket"_s, u"ticket_id"_s, Bucket::documents},
        {AttachmentParentType::customer, u"customer"_s, u"customer_id"_s, Bucket::documents},
        {AttachmentParentType::shippingDocument, u"shippingDocument"_s, u"shipping_document_id"_s,
         Bucket::companyDocuments},
        {AttachmentParentType::note, u"note"_s, u"note_id"_s, Bucket::documents},
        {AttachmentParentType::customerOrder, u"customerOrder"_s, u"customer_order_id"_s, Bucket::documents},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(parentTypeName(c.type), c.name);
        EXPECT_EQ(parentKeyColumn(c.type), c.key);
        EXPECT_EQ(bucketOf(c.type), c.bucket);
        EXPECT_EQ(parentTypeFromName(c.name), c.type);
    }
    // A name that is not known falls back to ticket. The spelling with an underscore belongs to
    // the key column, not to the type name "shippingDocument", so it counts as unknown.
    EXPECT_EQ(parentTypeFromName(u"shipping_document"_s), AttachmentParentType::ticket);
    EXPECT_EQ(bucketName(Bucket::companyDocuments), u"company_documents"_s);
    EXPECT_EQ(bucketName(Bucket::documents), u"documents"_s);
}

TEST(AttachmentRecord, AShippingDocumentsFileStaysInCompanyDocumentsOnceAlsoACustomers)
{
    // The type segment of the storage path decides the bucket, and the customer id set beside it
    // does not change that. The last case has no path, so the parent id that is set decides
    // instead.
    AttachmentModel file{.storagePath = u"c1/shippingDocument/d1/1_ddt.pdf"_s};
    file.customerId = u"cu1"_s;
    EXPECT_EQ(file.bucket(), Bucket::companyDocuments);
    EXPECT_EQ(AttachmentModel{.storagePath = u"c1/ticket/t1/1_a.jpg"_s}.bucket(), Bucket::documents);
    AttachmentModel unplaced;
    unplaced.shippingDocumentId = u"d1"_s;
    EXPECT_EQ(unplaced.bucket(), Bucket::companyDocuments);
}

TEST(AttachmentPaths, SanitisingKeepsAsciiWordsBlanksDotsAndDashes)
{
    // Blanks become underscores, while signs and accented letters are dropped: "Fattura n°3 è.pdf"
    // loses "°" and "è" but keeps the underscore before the "è", giving "Fattura_n3_.pdf". A tab
    // stays as it is. Dots stay too, but without the slashes the name remains a single segment.
    // The result can be empty.
    const struct
    {
        QString picked;
        QString kept;
    } cases[] = {
        {u"Fattura n°3 è.pdf"_s, u"Fattura_n3_.pdf"_s},
        {u"foto (1).JPG"_s, u"foto_1.JPG"_s},
        {u"a\tb.png"_s, u"a\tb.png"_s},
        {u"../../etc/passwd"_s, u"....etcpasswd"_s},
        {u"C:\\dati\\x.pdf"_s, u"Cdatix.pdf"_s},
        {u"°§"_s, u""_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttachmentPaths::sanitizeFileName(c.picked), c.kept) << c.picked.toStdString();
}

TEST(AttachmentPaths, AnUploadLiesUnderCompanyTypeAndParent)
{
    // The key is company, type name, parent id, then the stamp and the cleaned name joined by an
    // underscore. A name that cleans to nothing still leaves "5_", so the last segment is never
    // empty.
    EXPECT_EQ(
        AttachmentPaths::uploadPath(u"c1"_s, AttachmentParentType::customerOrder, u"o9"_s, 1700, u"Foto Cliente.JPG"_s),
        u"c1/customerOrder/o9/1700_Foto_Cliente.JPG"_s);
    EXPECT_EQ(AttachmentPaths::uploadPath(u"c1"_s, AttachmentParentType::ticket, u"t9"_s, 5, u"°"_s),
              u"c1/ticket/t9/5_"_s);
}

TEST(AttachmentPaths, AnUnsafeSegmentBuildsNoObjectKey)
{
    // The ids are refused, not cleaned as the file name is. Each bad value is tried once as the
    // company and once as the parent, since either could change the folder the key points to.
    for (const QString &segment : {u""_s, u"."_s, u".."_s, u"a/b"_s, u"a\\b"_s}) {
        EXPECT_THROW((void)AttachmentPaths::uploadPath(segment, AttachmentParentType::ticket, u"t"_s, 1, u"x"_s),
                     AppException);
        EXPECT_THROW((void)AttachmentPaths::uploadPath(u"c"_s, AttachmentParentType::ticket, segment, 1, u"x"_s),
                     AppException);
    }
}

TEST(AttachmentPaths, ARotatedCopyTakesTheNewStampInTheSameFolder)
{
    // Only the digits before the first underscore count as the stamp: "12_34_x.png" with 99
    // becomes "99_34_x.png" and keeps its 34. A name without a stamp gets one in front, and a path
    // without a folder stays without one.
    EXPECT_EQ(AttachmentPaths::rotatedPath(u"c1/ticket/t9/1700_scan.jpg"_s, 1800), u"c1/ticket/t9/1800_scan.jpg"_s);
    EXPECT_EQ(AttachmentPaths::rotatedPath(u"12_34_x.png"_s, 99), u"99_34_x.png"_s);
    EXPECT_EQ(AttachmentPaths::rotatedPath(u"c1/ticket/t9/scan.jpg"_s, 7), u"c1/ticket/t9/7_scan.jpg"_s);
}

TEST(AttachmentPaths, ContentTypesByExtension)
{
    // Case and a leading dot do not matter. The extension is looked up as a whole, so "tar.gz"
    // matches nothing and gets the general binary type, as does an empty one.
    const struct
    {
        QString extension;
        QString type;
    } cases[] = {
        {u"JPEG"_s, u"image/jpeg"_s},
        {u"jpg"_s, u"image/jpeg"_s},
        {u".pdf"_s, u"application/pdf"_s},
        {u"png"_s, u"image/png"_s},
        {u"heic"_s, u"image/heic"_s},
        {u"svg"_s, u"image/svg+xml"_s},
        {u"csv"_s, u"text/csv"_s},
        {u"doc"_s, u"application/msword"_s},
        {u"xls"_s, u"application/vnd.ms-excel"_s},
        {u"docx"_s, u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s},
        {u"xlsx"_s, u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s},
        {u"tar.gz"_s, u"application/octet-stream"_s},
        {u""_s, u"application/octet-stream"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AttachmentPaths::contentTypeFor(c.extension), c.type) << c.extension.toStdString();
}

} // namespace
} // namespace korvan
