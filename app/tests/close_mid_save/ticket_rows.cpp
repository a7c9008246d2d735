#include "core/blocs/launch.h"
#include "features/tickets/blocs/ticket_form_cubit.h"

#include "closing_mid_save.h"

namespace korvan::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kAlternative = u"333 2222222"_s;

TicketModel draft(ClosingMidSave &test, const QString &request)
{
    TicketModel ticket = TicketModel::empty;
    ticket.companyId = test.tenant.companyId;
    ticket.storeId = test.tenant.storeId;
    ticket.createdById = test.tenant.staffId;
    ticket.customerId = test.customer.id;
    ticket.request = request;
    return ticket;
}

// A stored ticket of the row's customer on the form's holder, typed with an alternative number the customer
// does not have yet. The holder lives on a page of its own, as its screen holds it.
QWidget *ticketForm(ClosingMidSave &test, QWidget *host)
{
    test.customer = test.storedCustomer(u"anna bianchi"_s);
    TicketModel ticket = runTask(test.tickets->insertTicket(draft(test, u"Schermo rotto"_s)));
    test.ids = {*ticket.id};
    ticket.customer = test.customer;
    ticket.alternativePhoneNumber = kAlternative;
    auto *page = new QWidget(host);
    new TicketFormCubit(TicketFormSources::of(test.tickets, test.customers, test.timeline, test.company,
                                              [store = test.tenant.storeId] { return std::optional(store); }),
                        std::nullopt, ticket, page);
    return page;
}

void saveTicket(ClosingMidSave &, QWidget *page)
{
    launch(page->findChild<TicketFormCubit *>()->saveTicket());
}

QStringList storedWithNumber(ClosingMidSave &test)
{
    QStringList missing;
    if (test.stored<TicketModel>(u"tickets"_s, test.ids.value(0)).alternativePhoneNumber != kAlternative)
        missing.append(u"the ticket"_s);
    if (test.stored<CustomerModel>(u"customers"_s, *test.customer.id).alternativePhoneNumber != kAlternative)
        missing.append(u"the customer's alternative number"_s);
    return missing;
}

INSTANTIATE_TEST_SUITE_P(Tickets, ClosingMidSave,
                         ::testing::Values(SavingPage{"TicketFormWhileTheTicketIsWritten", ticketForm, saveTicket,
                                                      u"PATCH /rest/v1/tickets"_s, storedWithNumber}),
                         rowName);

} // namespace
} // namespace korvan::testing
