/*
 * Keeps what is known about each kind of parent in one table, and answers every question about a
 * kind by looking up its row. Going from a name back to a kind walks the same table, so the two
 * directions cannot disagree.
 */
#include "features/attachments/models/attachment_parent_type.h"

#include "features/attachments/models/attachment_model.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

struct ParentTypeFacts
{
    QString name;
    QString keyColumn;
    // A pointer to member, not a value: it has to be applied to a particular AttachmentModel to
    // read or set that parent's id.
    std::optional<QString> AttachmentModel::*key;
    Bucket bucket;
};

const ParentTypeFacts &factsOf(AttachmentParentType type)
{
    // Rows are found by the enum's numeric value, so they must stand in the order of
    // AttachmentParentType. A new kind needs its enumerator, its entry in kAttachmentParentTypes
    // and its row here, all at the same position.
    static const std::array<ParentTypeFacts, kAttachmentParentTypes.size()> facts{{
        {u"operation"_s, u"operation_id"_s, &AttachmentModel::operationId, Bucket::documents},
        {u"ticket"_s, u"ticket_id"_s, &AttachmentModel::ticketId, Bucket::documents},
        {u"customer"_s, u"customer_id"_s, &AttachmentModel::customerId, Bucket::documents},
        {u"shippingDocument"_s, u"shipping_document_id"_s, &AttachmentModel::shippingDocumentId,
         Bucket::companyDocuments},
        {u"note"_s, u"note_id"_s, &AttachmentModel::noteId, Bucket::documents},
        {u"customerOrder"_s, u"customer_order_id"_s, &AttachmentModel::customerOrderId, Bucket::documents},
    }};
    return facts.at(std::size_t(type));
}

} // namespace

QString bucketName(Bucket bucket)
{
    return bucket == Bucket::companyDocuments ? u"company_documents"_s : u"documents"_s;
}

QString parentTypeName(AttachmentParentType type)
{
    return factsOf(type).name;
}

std::optional<AttachmentParentType> parentTypeNamed(const QString &name)
{
    // The comparison is exact: "Ticket" finds nothing.
    for (const AttachmentParentType type : kAttachmentParentTypes)
        if (factsOf(type).name == name)
            return type;
    return std::nullopt;
}

AttachmentParentType parentTypeFromName(const QString &name)
{
    return parentTypeNamed(name).value_or(AttachmentParentType::ticket);
}

QString parentKeyColumn(AttachmentParentType type)
{
    return factsOf(type).keyColumn;
}

Bucket bucketOf(AttachmentParentType type)
{
    return factsOf(type).bucket;
}

std::optional<QString> AttachmentModel::*parentKeyMember(AttachmentParentType type)
{
    return factsOf(type).key;
}

} // namespace korvan
