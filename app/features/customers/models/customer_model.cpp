#include "features/customers/models/customer_model.h"

#include "core/utils/string_extensions.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shown title-cased, stored lower-cased without surrounding blanks.
Column<CustomerModel> nameColumn()
{
    Column<CustomerModel> column = column::requiredText(u"name"_s, &CustomerModel::name);
    const auto read = column.read;
    column.read = [read](CustomerModel &customer, const QJsonObject &row) {
        read(customer, row);
        customer.name = myFormat(customer.name);
    };
    column.write = [](const CustomerModel &customer) -> std::optional<QJsonValue> {
        return QJsonValue(customer.name.toLower().trimmed());
    };
    return column;
}

Column<CustomerModel> trimmedText(const QString &key, QString CustomerModel::*member, bool lowerCased = false)
{
    Column<CustomerModel> column = column::text(key, member);
    column.write = [member, lowerCased](const CustomerModel &customer) -> std::optional<QJsonValue> {
        const QString value = customer.*member;
        return QJsonValue((lowerCased ? value.toLower() : value).trimmed());
    };
    return column;
}

Column<CustomerModel> lastContactColumn()
{
    Column<CustomerModel> column = column::dateTime(u"last_contact_date"_s, &CustomerModel::lastContactDate);
    column.kind = Column<CustomerModel>::Kind::data;
    column.write = [](const CustomerModel &customer) -> std::optional<QJsonValue> {
        if (!customer.lastContactDate)
            return std::nullopt;
        return QJsonValue(customer.lastContactDate->toString(Qt::ISODateWithMs));
    };
    return column;
}

Column<CustomerModel> fiscalCodeColumn()
{
    Column<CustomerModel> column = column::optionalText(u"fiscal_code"_s, &CustomerModel::fiscalCode);
    column.write = [](const CustomerModel &customer) -> std::optional<QJsonValue> {
        if (!customer.fiscalCode)
            return QJsonValue(QJsonValue::Null);
        return QJsonValue(customer.fiscalCode->trimmed().toUpper());
    };
    return column;
}

} // namespace

const Columns<CustomerModel> &CustomerModel::columns()
{
    using C = CustomerModel;
    static const Columns<C> list{
        column::requiredId(&C::id),
        column::dateTime(u"created_at"_s, &C::createdAt),
        nameColumn(),
        trimmedText(u"phone_number"_s, &C::phoneNumber),
        trimmedText(u"alternative_phone_number"_s, &C::alternativePhoneNumber),
        trimmedText(u"email"_s, &C::email, true),
        column::text(u"note"_s, &C::note),
        lastContactColumn(),
        column::flag(u"do_not_disturb"_s, &C::doNotDisturb, false),
        column::requiredText(u"company_id"_s, &C::companyId),
        column::flag(u"is_active"_s, &C::isActive, true),
        column::embedded(u"attachments"_s, &C::attachments),
        column::flag(u"is_business"_s, &C::isBusiness, false),
        fiscalCodeColumn(),
    };
    return list;
}

} // namespace korvan
