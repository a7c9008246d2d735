/*
 * Maps each field of the company to its column, in one list that serves both for reading a row and
 * for writing one.
 */
#include "features/company/models/company_model.h"

#include "core/data/record.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

const Columns<CompanyModel> &CompanyModel::columns()
{
    using C = CompanyModel;
    // Built once at the first call and kept for the program's life, so the returned reference
    // stays valid. A new field of the struct needs an entry here, or it is neither read nor
    // stored. Label formats go through the two name functions, so a stored name that is unknown
    // reads as none.
    static const Columns<C> list{
        column::id(&C::id),
        column::dateTime(u"created_at"_s, &C::createdAt),
        column::text(u"user_id"_s, &C::userId),
        column::text(u"name"_s, &C::name),
        column::text(u"address"_s, &C::address),
        column::text(u"zip_code"_s, &C::zipCode),
        column::text(u"city"_s, &C::city),
        column::text(u"province"_s, &C::province),
        column::text(u"vat_id"_s, &C::vatId),
        column::text(u"fiscal_code"_s, &C::fiscalCode),
        column::text(u"sdi"_s, &C::sdi),
        // Empty when the row has none, like the other texts, yet written as null once cleared.
        column::optionalText(u"phone"_s, &C::phone, QString()),
        column::optionalText(u"email"_s, &C::email, QString()),
        column::optionalText(u"logo_url"_s, &C::logoUrl),
        column::optionalText(u"ticket_disclaimer"_s, &C::ticketDisclaimer),
        column::enumeration(u"label_format"_s, &C::labelFormat, &labelFormatFromString, &labelFormatName),
        column::optionalReal(u"label_width"_s, &C::labelWidth),
        column::optionalReal(u"label_height"_s, &C::labelHeight),
        column::flag(u"is_label_vertical"_s, &C::isLabelVertical, false),
    };
    return list;
}

} // namespace korvan
