/*
 * Maps an attachment row to and from its columns and answers where its file lies and how it is
 * named. The column list drives reading and writing, with the view mode passing through the two
 * text converters here. The path and bucket answers are worked out from the stored fields at each
 * call, so they follow any change to those fields.
 */
#include "features/attachments/models/attachment_model.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// An empty string counts as absent, so a blank path falls through to the other one just as a null
// does.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

QString viewModeValue(AttachmentViewMode mode)
{
    return mode == AttachmentViewMode::cropped ? u"cropped"_s : u"original"_s;
}

std::optional<AttachmentViewMode> viewModeFromString(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString value = text->trimmed().toLower();
    if (value == u"cropped"_s)
        return AttachmentViewMode::cropped;
    if (value == u"original"_s)
        return AttachmentViewMode::original;
    return std::nullopt;
}

// Built on the first call and shared afterwards; the member pointers tie each column to its field
// without needing a record.
const Columns<AttachmentModel> &AttachmentModel::columns()
{
    using R = AttachmentModel;
    // Only the parent a file is uploaded for is sent: the other keys, the view mode and the backend's
    // previews stay out of an inserted row.
    static const Columns<R> list{
        column::requiredId(&R::id),
        column::strictDateTime(u"created_at"_s, &R::createdAt),
        column::omittedWhenNull(column::optionalText(u"customer_id"_s, &R::customerId)),
        column::omittedWhenNull(column::optionalText(u"operation_id"_s, &R::operationId)),
        column::omittedWhenNull(column::optionalText(u"ticket_id"_s, &R::ticketId)),
        column::omittedWhenNull(column::optionalText(u"shipping_document_id"_s, &R::shippingDocumentId)),
        column::omittedWhenNull(column::optionalText(u"note_id"_s, &R::noteId)),
        column::omittedWhenNull(column::optionalText(u"customer_order_id"_s, &R::customerOrderId)),
        column::requiredText(u"name"_s, &R::name),
        column::requiredText(u"extension"_s, &R::extension),
        column::omittedWhenNull(column::optionalText(u"storage_path"_s, &R::storagePath)),
        column::readOnly(column::optionalText(u"thumbnail_path"_s, &R::thumbnailPath)),
        column::readOnly(column::optionalText(u"cropped_storage_path"_s, &R::croppedStoragePath)),
        column::omittedWhenNull(
            column::optionalEnumeration(u"view_mode"_s, &R::viewMode, &viewModeFromString, &viewModeValue)),
        column::integerOrZero(u"file_size"_s, &R::fileSize),
        column::requiredText(u"company_id"_s, &R::companyId),
    };
    return list;
}

bool AttachmentModel::isPdf() const
{
    // Dots are dropped before comparing, so ".PDF" and "pdf" both match.
    return extension.toLower().remove(u'.') == u"pdf"_s;
}

std::optional<QString> AttachmentModel::effectiveStoragePath() const
{
    // A missing view mode behaves like cropped. With only storagePath filled, both modes give
    // storagePath; with both paths filled, only original gives it. When neither has text, the
    // result is whatever the last choice holds, null or empty.
    if (viewMode == AttachmentViewMode::original)
        return hasText(storagePath) ? storagePath : croppedStoragePath;
    return hasText(croppedStoragePath) ? croppedStoragePath : storagePath;
}

QString AttachmentModel::fileName() const
{
    return extension.isEmpty() ? name : name + u'.' + extension;
}

Bucket AttachmentModel::bucket() const
{
    // A path "c1/shippingDocument/d7/1700_a.pdf" has "shippingDocument" at index 1 and gives
    // companyDocuments. A null path splits into one empty piece, so it skips the lookup, and an
    // unknown folder name also ends at the parent key below.
    const QStringList folders = storagePath.value_or(QString()).split(u'/');
    if (folders.size() > 1)
        if (const auto type = parentTypeNamed(folders.at(1)))
            return bucketOf(*type);
    return hasText(shippingDocumentId) ? Bucket::companyDocuments : Bucket::documents;
}

} // namespace korvan
