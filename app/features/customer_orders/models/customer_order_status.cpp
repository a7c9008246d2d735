/*
 * Translates order statuses and quick filters between their enums, the texts stored in the
 * database and the Italian labels shown to the user. One table of names feeds the stored value,
 * the label and the parsing of a status, so these three stay in step. The quick filters have their
 * own labels and spell out the stored statuses they keep.
 */
#include "features/customer_orders/models/customer_order_status.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

struct StatusNames
{
    QString value;
    QString member;
    QString label;
};

// There is no default case, so a compiler can warn when a new status has no names here. The empty
// result after the switch is reached only by a value outside the enum.
StatusNames namesOf(CustomerOrderStatus status)
{
    switch (status) {
    case CustomerOrderStatus::toOrder:
        return {u"to_order"_s, u"toOrder"_s, u"Da ordinare"_s};
    case CustomerOrderStatus::ordered:
        return {u"ordered"_s, u"ordered"_s, u"Ordinato"_s};
    case CustomerOrderStatus::arrived:
        return {u"arrived"_s, u"arrived"_s, u"Arrivato"_s};
    case CustomerOrderStatus::delivered:
        return {u"delivered"_s, u"delivered"_s, u"Consegnato"_s};
    case CustomerOrderStatus::cancelled:
        return {u"cancelled"_s, u"cancelled"_s, u"Annullato"_s};
    }
    return {};
}

} // namespace

QString customerOrderStatusValue(CustomerOrderStatus status)
{
    return namesOf(status).value;
}

QString customerOrderStatusLabel(CustomerOrderStatus status)
{
    return namesOf(status).label;
}

CustomerOrderStatus customerOrderStatusFromString(const std::optional<QString> &text)
{
    const QString wanted = text.value_or(QString()).trimmed().toLower();
    if (wanted.isEmpty())
        return CustomerOrderStatus::toOrder;
    for (const CustomerOrderStatus status : kCustomerOrderStatuses) {
        const StatusNames names = namesOf(status);
        // The text was lower-cased above, so the member name has to be as well: " toOrder "
        // becomes "toorder" and matches that way, while "TO_ORDER" matches the stored value.
        if (wanted == names.value || wanted == names.member.toLower())
            return status;
    }
    return CustomerOrderStatus::toOrder;
}

QString customerOrderQuickFilterLabel(CustomerOrderQuickFilter filter)
{
    switch (filter) {
    case CustomerOrderQuickFilter::active:
        return u"Da ultimare"_s;
    case CustomerOrderQuickFilter::toOrder:
        return u"Da ordinare"_s;
    case CustomerOrderQuickFilter::ordered:
        return u"Ordinati"_s;
    case CustomerOrderQuickFilter::arrived:
        return u"Arrivati"_s;
    case CustomerOrderQuickFilter::delivered:
        return u"Consegnati"_s;
    case CustomerOrderQuickFilter::all:
        return u"Tutti"_s;
    }
    return {};
}

// These texts must equal the stored values in namesOf(), since they are compared with the status
// column. The active filter leaves out delivered and cancelled orders.
QStringList dbStatuses(CustomerOrderQuickFilter filter)
{
    switch (filter) {
    case CustomerOrderQuickFilter::active:
        return {u"to_order"_s, u"ordered"_s, u"arrived"_s};
    case CustomerOrderQuickFilter::toOrder:
        return {u"to_order"_s};
    case CustomerOrderQuickFilter::ordered:
        return {u"ordered"_s};
    case CustomerOrderQuickFilter::arrived:
        return {u"arrived"_s};
    case CustomerOrderQuickFilter::delivered:
        return {u"delivered"_s};
    case CustomerOrderQuickFilter::all:
        // Empty means no restriction on the status, so a caller must not take it as a filter that
        // matches nothing.
        return {};
    }
    return {};
}

} // namespace korvan
