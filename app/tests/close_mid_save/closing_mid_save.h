#pragma once

#include "core/data/record_columns.h"
#include "core/routes/app_router.h"
#include "core/time/manual_clock.h"
#include "features/attachments/data/attachments_repository.h"
#include "features/company/data/document_sequence_repository.h"
#include "features/customer_orders/data/customer_orders_repository.h"
#include "features/customer_orders/notices/order_notice_sender.h"
#include "features/customers/data/customer_repository.h"
#include "features/tickets/data/ticket_repository.h"
#include "features/tracking/data/tracking_repository.h"

#include "loopback_proxy.h"
#include "stack_testing.h"

#include <supabase/client.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace korvan {
class ProviderListCubit;
class SessionCubit;
class StaffCubit;
class StoreCubit;
class TicketListCubit;
} // namespace korvan

namespace korvan::testing {

class ClosingMidSave;

// One row of the close-mid-save table: a page that saves, opened on the stack, its save started as the user
// starts it, closed while one request of the save is held back by the relay, and then the whole unit looked
// for on the stack. A row lives in the file of its feature; each file instantiates the table with its rows.
struct SavingPage
{
    const char *name;
    // Stores what the page works on and opens it under the host.
    std::function<QWidget *(ClosingMidSave &test, QWidget *host)> open;
    // Starts the save as the user starts it.
    std::function<void(ClosingMidSave &test, QWidget *page)> save;
    // The request held while the page closes: the first whose "METHOD path" holds this text.
    QString closesDuring;
    // What of the save's unit the stack (or the program around the page) lacks: empty once all of it arrived.
    std::function<QStringList(ClosingMidSave &test)> missing;
    // The status the held request is refused with once let go, for a save the backend refuses; none lets it go on.
    int refusedWith = 0;
    // The held request is never answered: the client, given a short time-out of its own for the save's requests,
    // gives up on it. Taken by the program's rows (program_close_rows.cpp).
    bool timesOut = false;
    // A page that the save's end closes by itself: opens a question or sheet of the page over it, in which the held
    // request is let go (ClosingMidSave::letTheSaveEndUnder), so that the page closes while the question waits.
    // None: the test closes the page itself and then lets the request go.
    std::function<void(ClosingMidSave &test, QWidget *page)> closesUnderAQuestion;
};

// What a row's check says of a record found that many times on the stack: nothing once it is there once.
inline QStringList storedOnce(qsizetype copies, const QString &record)
{
    if (copies == 1)
        return {};
    return {copies == 0 ? record : record + QStringLiteral(" stored %1 times").arg(copies)};
}

// A row as gtest names it in a failure.
inline void PrintTo(const SavingPage &row, std::ostream *out)
{
    *out << row.name;
}

// The name a row's test takes.
inline std::string rowName(const ::testing::TestParamInfo<SavingPage> &row)
{
    return row.param.name;
}

// A shop on the stack, its owner signed in through a relay that can hold a request back, and the repositories
// the program keeps for the whole run (they outlive every page) on that client.
class ClosingMidSave : public StackTest, public ::testing::WithParamInterface<SavingPage>
{
public:
    // An Italian mobile number of this test alone, so that the messages counted are its own.
    [[nodiscard]] static QString uniqueMobile();
    // A customer of the shop as stored, with a mobile number of its own.
    [[nodiscard]] CustomerModel storedCustomer(const QString &name, const QString &alternative = {});
    // The rows of the table whose column holds the value, read with the service key.
    [[nodiscard]] QJsonArray rowsOf(const QString &table, const QString &column, const QString &value) const;
    // The one row of the table under the id, read as its record.
    template<typename Record>
    [[nodiscard]] Record stored(const QString &table, const QString &id) const
    {
        const QJsonArray rows = rowsOf(table, QStringLiteral("id"), id);
        return rows.isEmpty() ? Record() : readRecord<Record>(rows.first().toObject());
    }
    // How many messages the stack "sent" to the mobile number (WhatsApp).
    [[nodiscard]] int messagesTo(const QString &mobile) const;
    // Whether the storage holds an object under the path, in any bucket.
    [[nodiscard]] bool storesObject(const QString &path) const;

    std::unique_ptr<StackAdmin> admin;
    TestTenant tenant;
    std::unique_ptr<LoopbackProxy> relay;
    std::shared_ptr<supabase::Client> client;
    CompanyIdSource company;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime(QDate(2025, 6, 2), QTime(10, 15)));
    std::shared_ptr<CustomerRepository> customers;
    std::shared_ptr<CustomerOrdersRepository> orders;
    std::shared_ptr<OrderNoticeSender> notices;
    std::shared_ptr<DocumentSequenceRepository> sequences;
    std::shared_ptr<TicketRepository> tickets;
    std::shared_ptr<TrackingRepository> timeline;
    std::shared_ptr<AttachmentsRepository> files;

    // The program's session over the shop's client, as the program loads it, made by the first row that asks.
    std::shared_ptr<SessionCubit> signedInSession();
    // The program's routes given, as the program opens them: its registry over the shop's client and a router under
    // the host over a stand-in home page. A page the router closes is hidden, then deleted once the event is over.
    AppRouter &programRouter(QWidget *host, std::vector<RouteDefinition> routes);
    // Runs ask, which opens a question or sheet over the page and waits for it; once it is open, the held request
    // goes on, and the save's end closes the page while the question still waits.
    void letTheSaveEndUnder(const std::function<void()> &ask);

    // The program's holders that outlive every page, made by the rows that need them.
    std::shared_ptr<SessionCubit> session;
    std::shared_ptr<StaffCubit> staff;
    std::shared_ptr<StoreCubit> stores;
    std::shared_ptr<TicketListCubit> ticketList;
    std::shared_ptr<ProviderListCubit> providerList;
    std::unique_ptr<AppRouter> router;

    // What a row stored before opening its page, for its checks.
    CustomerModel customer;
    QStringList ids;
    // What the program around the page was handed: documents printed, notices told, tickets shipped.
    QStringList printed;
    QStringList told;
    QStringList shipped;

protected:
    void SetUp() override;
    void TearDown() override;

private:
    QTemporaryDir m_folder;
};

} // namespace korvan::testing
