/*
 * Translates the ticket enumerations into stored texts and Italian labels, and the stored texts
 * back into members. Each enumeration has one static table indexed by the member's numeric value,
 * so its rows must follow the declaration order. Reading searches the same tables through
 * exactMatch, and each public function then picks its own fallback.
 */
#include "features/tickets/models/ticket_enums.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Rows hold value, so changing one makes tickets already stored fall back when read; label is
// never matched against anything here.
struct Names
{
    QString value;
    QString label;
};

// The index is not checked: waitingForReturn is 6 and picks the seventh row, "waiting_for_return".
// A new status needs its row at the same position, a larger array, and an entry in
// kTicketStatuses, without which it would read back as open.
const Names &statusNames(TicketStatus status)
{
    static const std::array<Names, 9> names{{
        {u"open"_s, u"Aperto"_s},
        {u"in_progress"_s, u"In corso"_s},
        {u"waiting_for_parts"_s, u"In attesa di ricambi"_s},
        {u"ready"_s, u"Pronto"_s},
        {u"closed"_s, u"Chiuso"_s},
        {u"waiting_for_shipping"_s, u"In attesa di spedire"_s},
        {u"waiting_for_return"_s, u"In attesa di ritorno"_s},
        {u"waiting_for_quote"_s, u"In attesa di preventivo"_s},
        {u"waiting_for_customer"_s, u"In attesa del cliente"_s},
    }};
    // The table is static, so the reference outlives the call.
    return names[static_cast<std::size_t>(status)];
}

const Names &typeNames(TicketType type)
{
    static const std::array<Names, 5> names{{
        {u"repair"_s, u"Riparazione"_s},
        {u"software_setup"_s, u"Impost. software"_s},
        {u"data_transfer"_s, u"Trasf. dati"_s},
        {u"operation_ticket"_s, u"Ticket operazione"_s},
        {u"other"_s, u"Altro"_s},
    }};
    return names[static_cast<std::size_t>(type)];
}

const Names &warrantyNames(WarrantyType type)
{
    static const std::array<Names, 4> names{{
        {u"manufacturer_warranty"_s, u"Garanzia produttore"_s},
        {u"provider_warranty"_s, u"Garanzia gestore"_s},
        {u"internal_warranty"_s, u"Garanzia interna"_s},
        {u"no_warranty"_s, u"Fuori garanzia"_s},
    }};
    return names[static_cast<std::size_t>(type)];
}

// Success is 0 and failure 1: swapping the rows would turn every stored result into its opposite.
const Names &resultNames(TicketResult result)
{
    static const std::array<Names, 2> names{{
        {u"success"_s, u"Risolto (OK)"_s},
        {u"failure"_s, u"Non Risolto (KO)"_s},
    }};
    return names[static_cast<std::size_t>(result)];
}

// The first member, in declaration order, whose stored value is exactly the text.
template<typename Enum, std::size_t N>
std::optional<Enum> exactMatch(const std::array<Enum, N> &members, const std::optional<QString> &text,
                               const Names &(*names)(Enum))
{
    // Absent and unknown text both end as nullopt, so a caller that must tell them apart has to
    // test for absence itself.
    if (!text)
        return std::nullopt;
    for (const Enum member : members)
        if (names(member).value == *text)
            return member;
    return std::nullopt;
}

} // namespace

QString ticketStatusValue(TicketStatus status)
{
    return statusNames(status).value;
}
QString ticketStatusLabel(TicketStatus status)
{
    return statusNames(status).label;
}

// Not a stored text: "waitingForParts" given to ticketStatusFromString matches no row and comes
// back as open.
QString ticketStatusName(TicketStatus status)
{
    static const std::array<QString, 9> names{u"open"_s,
                                              u"inProgress"_s,
                                              u"waitingForParts"_s,
                                              u"ready"_s,
                                              u"closed"_s,
                                              u"waitingForShipping"_s,
                                              u"waitingForReturn"_s,
                                              u"waitingForQuote"_s,
                                              u"waitingForCustomer"_s};
    return names[static_cast<std::size_t>(status)];
}

// "closed" gives closed, while "Closed" matches nothing and gives open.
TicketStatus ticketStatusFromString(const std::optional<QString> &text)
{
    return exactMatch(kTicketStatuses, text, &statusNames).value_or(TicketStatus::open);
}

QString ticketTypeValue(TicketType type)
{
    return typeNames(type).value;
}
QString ticketTypeLabel(TicketType type)
{
    return typeNames(type).label;
}

// Absent text ends as other too, since exactMatch returns nullopt for it.
TicketType ticketTypeFromString(const std::optional<QString> &text)
{
    return exactMatch(kTicketTypes, text, &typeNames).value_or(TicketType::other);
}

QString warrantyTypeValue(WarrantyType type)
{
    return warrantyNames(type).value;
}
QString warrantyTypeLabel(WarrantyType type)
{
    return warrantyNames(type).label;
}

WarrantyType warrantyTypeFromString(const std::optional<QString> &text)
{
    return exactMatch(kWarrantyTypes, text, &warrantyNames).value_or(WarrantyType::noWarranty);
}

// The plain result is wrapped on return, so the optional is always set: absent text gives
// noWarranty, not nullopt.
std::optional<WarrantyType> optionalWarrantyTypeFromString(const std::optional<QString> &text)
{
    return warrantyTypeFromString(text);
}

QString ticketResultValue(TicketResult result)
{
    return resultNames(result).value;
}
QString ticketResultLabel(TicketResult result)
{
    return resultNames(result).label;
}

std::optional<TicketResult> ticketResultFromString(const std::optional<QString> &text)
{
    // Tested before the search because value_or would otherwise turn a missing result into a
    // success. With text present, "failure" gives failure and "FAILURE" gives success.
    if (!text)
        return std::nullopt;
    return exactMatch(kTicketResults, text, &resultNames).value_or(TicketResult::success);
}

} // namespace korvan
