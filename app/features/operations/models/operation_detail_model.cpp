/*
 * Declares once how a service line maps to the columns of its table, in a static list built on
 * first use. The provider and model links go through linkId, which reads the stored id into the
 * plain field but writes whatever idOf picks.
 */
#include "features/operations/models/operation_detail_model.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The embedded record's id when it has a non-empty one, else the plain id.
template<typename Embedded>
std::optional<QString> idOf(const std::optional<Embedded> &embedded, const std::optional<QString> &plain)
{
    // An embedded record without a usable id must not wipe the link: provider "p2" over plain "p1"
    // writes "p2", but a provider whose id is missing or empty still writes "p1".
    if (embedded && embedded->id && !embedded->id->isEmpty())
        return embedded->id;
    return plain;
}

// Read as stored; written from the embedded record when a line names one.
template<typename Embedded>
Column<OperationDetailModel> linkId(QString key, std::optional<QString> OperationDetailModel::*plain,
                                    std::optional<Embedded> OperationDetailModel::*embedded)
{
    Column<OperationDetailModel> link = column::optionalText(std::move(key), plain);
    // The lambda captures the member pointers by value because it outlives this call, living on in
    // the static column list.
    link.write = [plain, embedded](const OperationDetailModel &line) {
        return std::optional(row::nullable(idOf(line.*embedded, line.*plain)));
    };
    // The writer is replaced before the column is handed on, so omittedWhenEmpty receives one that
    // already prefers the embedded id.
    return column::omittedWhenEmpty(std::move(link));
}

} // namespace

const Columns<OperationDetailModel> &OperationDetailModel::columns()
{
    using D = OperationDetailModel;
    static const Columns<D> list{
        column::omittedWhenEmpty(column::id(&D::id)),
        column::dateTime(u"created_at"_s, &D::createdAt),
        column::omittedWhenEmpty(column::text(u"operation_id"_s, &D::operationId)),
        column::omittedWhenEmpty(
            column::optionalEnumeration(u"type"_s, &D::type, &operationTypeFromValue, &operationTypeValue)),
        linkId(u"provider_id"_s, &D::providerId, &D::provider),
        linkId(u"model_id"_s, &D::modelId, &D::model),
        column::emptyWrittenAsNull(column::optionalText(u"description"_s, &D::description)),
        column::wallClockDateTime(u"expiration_date"_s, &D::expirationDate),
        column::omittedWhenEmpty(column::text(u"company_id"_s, &D::companyId)),
        column::omittedWhenEmpty(column::optionalText(u"last_campaign_id"_s, &D::lastCampaignId)),
        column::emptyWrittenAsNull(column::optionalText(u"sub_type"_s, &D::subType)),
        column::countOfAtLeastOne(u"quantity"_s, &D::quantity),
        column::embeddedOne(u"providers"_s, &D::provider),
        column::embeddedOne(u"models"_s, &D::model),
    };
    return list;
}

} // namespace korvan
