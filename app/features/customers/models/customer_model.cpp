/*
 * Describes how a customer maps to its table row, as a list of columns with read and write rules.
 * The helpers start from a generic column and replace some of its functions, so these texts are
 * normalised on writing, while the record in memory keeps what was typed.
 */
#include "features/customers/models/customer_model.h"

#include "core/utils/string_extensions.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

using Normalise = QString (*)(const QString &);

QString trimmed(const QString &text)
{
    return text.trimmed();
}

QString lowerTrimmed(const QString &text)
{
    return text.toLower().trimmed();
}

// A text read as stored (empty when null) and written through the rule that keeps the column uniform.
Column<CustomerModel> normalisedText(QString key, QString CustomerModel::*member, Normalise normalise)
{
    // Only write is replaced; reading stays that of column::text. The lambda copies the member
    // pointer and the function pointer, so it remains valid after this function returns.
    Column<CustomerModel> text = column::text(std::move(key), member);
    text.write = [member, normalise](const CustomerModel &customer) {
        return std::optional<QJsonValue>(normalise(customer.*member));
    };
    return text;
}

Column<CustomerModel> nameColumn()
{
    // The two directions differ: " ANNA " is written as "anna", while reading passes the required
    // text through myFormat.
    Column<CustomerModel> name = normalisedText(u"name"_s, &CustomerModel::name, &lowerTrimmed);
    name.read = [](CustomerModel &customer, const QJsonObject &row) {
        customer.name = myFormat(row::requiredText(row, u"name"_s));
    };
    return name;
}

// Carried unchanged: read strictly, written only when set.
Column<CustomerModel> lastContactDateColumn()
{
    Column<CustomerModel> date = column::strictDateTime(u"last_contact_date"_s, &CustomerModel::lastContactDate);
    date.kind = Column<CustomerModel>::Kind::data;
    date.write = [](const CustomerModel &customer) -> std::optional<QJsonValue> {
        // An unset date answers none, not a JSON null, unlike the fiscal code below, which sends a
        // null.
        if (!customer.lastContactDate)
            return std::nullopt;
        return QJsonValue(customer.lastContactDate->toString(Qt::ISODateWithMs));
    };
    return date;
}

Column<CustomerModel> fiscalCodeColumn()
{
    Column<CustomerModel> code = column::optionalText(u"fiscal_code"_s, &CustomerModel::fiscalCode);
    code.write = [](const CustomerModel &customer) {
        const auto &value = customer.fiscalCode;
        // A missing code is sent as an explicit null, so its removal reaches the row. A present
        // one is normalised again here, which covers records that never went through the form's
        // edit rule.
        return std::optional(value ? QJsonValue(value->trimmed().toUpper()) : QJsonValue(QJsonValue::Null));
    };
    return code;
}

} // namespace

const Columns<CustomerModel> &CustomerModel::columns()
{
    // Built on the first call and shared by later ones, so callers may keep the reference for the
    // rest of the run.
    static const Columns<CustomerModel> list{
        column::requiredId(&CustomerModel::id),
        column::strictDateTime(u"created_at"_s, &CustomerModel::createdAt),
        nameColumn(),
        normalisedText(u"phone_number"_s, &CustomerModel::phoneNumber, &trimmed),
        normalisedText(u"alternative_phone_number"_s, &CustomerModel::alternativePhoneNumber, &trimmed),
        normalisedText(u"email"_s, &CustomerModel::email, &lowerTrimmed),
        column::text(u"note"_s, &CustomerModel::note),
        lastContactDateColumn(),
        column::flag(u"do_not_disturb"_s, &CustomerModel::doNotDisturb, false),
        column::requiredText(u"company_id"_s, &CustomerModel::companyId),
        column::flag(u"is_active"_s, &CustomerModel::isActive, true),
        column::embedded(u"attachments"_s, &CustomerModel::attachments),
        column::flag(u"is_business"_s, &CustomerModel::isBusiness, false),
        fiscalCodeColumn(),
    };
    return list;
}

} // namespace korvan
