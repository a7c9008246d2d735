#include "features/operations/models/operation_model.h"

#include "core/utils/string_extensions.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

using O = OperationModel;

// The name of an embedded store or staff member, title-cased; none without the embed or its name.
Column<O> embeddedName(QString key, std::optional<QString> O::*member)
{
    return {key, Column<O>::Kind::readOnly,
            [key, member](O &record, const QJsonObject &row) {
                const auto name = row::optionalText(row.value(key).toObject(), u"name"_s);
                record.*member = name ? std::optional(myFormat(*name)) : std::nullopt;
            },
            [](const O &) { return std::optional<QJsonValue>(); }};
}

} // namespace

const Columns<OperationModel> &OperationModel::columns()
{
    static const Columns<O> list{
        column::id(&O::id),
        column::localStamp(u"created_at"_s, &O::createdAt),
        column::localStamp(u"updated_at"_s, &O::updatedAt),
        column::text(u"note"_s, &O::note),
        column::flag(u"show_in_dashboard"_s, &O::showInDashboard, true),
        column::requiredText(u"company_id"_s, &O::companyId),
        // A store-less operation is a null store: an empty text is no uuid and would fail the write.
        column::emptyWrittenAsNull(column::text(u"store_id"_s, &O::storeId)),
        embeddedName(u"stores"_s, &O::storeName),
        column::omittedWhenNull(column::optionalText(u"staff_id"_s, &O::staffId)),
        embeddedName(u"staff_members"_s, &O::staffDisplayName),
        column::enumeration(u"status"_s, &O::status, &operationStatusFromString, &operationStatusValue),
        column::omittedWhenNull(column::optionalText(u"customer_id"_s, &O::customerId)),
        column::embeddedOne(u"customers"_s, &O::customer),
        column::text(u"reference"_s, &O::reference),
        column::embeddedRows(u"attachments"_s, &O::attachments),
        column::embeddedRows(u"operation_details"_s, &O::details),
        column::flag(u"is_business"_s, &O::isBusiness, false),
    };
    return list;
}

} // namespace korvan
