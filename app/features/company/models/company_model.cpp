#include "features/company/models/company_model.h"

#include "core/data/row_reader.h"

namespace korvan {

CompanyModel CompanyModel::fromMap(const QJsonObject &r)
{
    CompanyModel c;
    c.id = row::optionalText(r, QStringLiteral("id"));
    c.createdAt = row::lenientDateTime(r, QStringLiteral("created_at"));
    c.userId = row::textOr(r, QStringLiteral("user_id"));
    c.name = row::textOr(r, QStringLiteral("name"));
    c.address = row::textOr(r, QStringLiteral("address"));
    c.zipCode = row::textOr(r, QStringLiteral("zip_code"));
    c.city = row::textOr(r, QStringLiteral("city"));
    c.province = row::textOr(r, QStringLiteral("province"));
    c.vatId = row::textOr(r, QStringLiteral("vat_id"));
    c.fiscalCode = row::textOr(r, QStringLiteral("fiscal_code"));
    c.sdi = row::textOr(r, QStringLiteral("sdi"));
    c.phone = row::textOr(r, QStringLiteral("phone"));
    c.email = row::textOr(r, QStringLiteral("email"));
    c.logoUrl = row::optionalText(r, QStringLiteral("logo_url"));
    c.ticketDisclaimer = row::optionalText(r, QStringLiteral("ticket_disclaimer"));
    c.labelFormat = labelFormatFromString(row::optionalText(r, QStringLiteral("label_format")));
    c.labelWidth = row::optionalReal(r, QStringLiteral("label_width"));
    c.labelHeight = row::optionalReal(r, QStringLiteral("label_height"));
    c.isLabelVertical = row::flagOr(r, QStringLiteral("is_label_vertical"), false);
    return c;
}

QJsonObject CompanyModel::toMap() const
{
    QJsonObject m{
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("name"), name},
        {QStringLiteral("address"), address},
        {QStringLiteral("zip_code"), zipCode},
        {QStringLiteral("city"), city},
        {QStringLiteral("province"), province},
        {QStringLiteral("vat_id"), vatId},
        {QStringLiteral("fiscal_code"), fiscalCode},
        {QStringLiteral("sdi"), sdi},
        {QStringLiteral("phone"), row::nullable(phone)},
        {QStringLiteral("email"), row::nullable(email)},
        {QStringLiteral("logo_url"), row::nullable(logoUrl)},
        {QStringLiteral("ticket_disclaimer"), row::nullable(ticketDisclaimer)},
        {QStringLiteral("label_format"), labelFormatName(labelFormat)},
        {QStringLiteral("label_width"), row::nullable(labelWidth)},
        {QStringLiteral("label_height"), row::nullable(labelHeight)},
        {QStringLiteral("is_label_vertical"), isLabelVertical},
    };
    if (id)
        m.insert(QStringLiteral("id"), *id);
    return m;
}

CompanyModel CompanyModel::copyWith(const Changes &x) const
{
    CompanyModel c = *this;
    c.userId = x.userId.value_or(userId);
    c.name = x.name.value_or(name);
    c.address = x.address.value_or(address);
    c.zipCode = x.zipCode.value_or(zipCode);
    c.city = x.city.value_or(city);
    c.province = x.province.value_or(province);
    c.vatId = x.vatId.value_or(vatId);
    c.fiscalCode = x.fiscalCode.value_or(fiscalCode);
    c.sdi = x.sdi.value_or(sdi);
    if (x.phone) c.phone = x.phone;
    if (x.email) c.email = x.email;
    if (x.logoUrl) c.logoUrl = x.logoUrl;
    if (x.ticketDisclaimer) c.ticketDisclaimer = x.ticketDisclaimer;
    c.labelFormat = x.labelFormat.value_or(labelFormat);
    if (x.labelWidth) c.labelWidth = x.labelWidth;
    if (x.labelHeight) c.labelHeight = x.labelHeight;
    c.isLabelVertical = x.isLabelVertical.value_or(isLabelVertical);
    return c;
}

} // namespace korvan
