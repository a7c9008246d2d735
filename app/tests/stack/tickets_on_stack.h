#pragma once

#include "features/company/data/document_sequence_repository.h"
#include "features/tickets/data/ticket_repository.h"
#include "features/tracking/data/tracking_repository.h"

#include "failure_text.h"
#include "stack_testing.h"

#include <supabase/client.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvan::testing {

// A shop on the stack with its owner signed in, the ticket and timeline repositories as that owner and
// the change events counted; a second store of the same company for what must stay out of the first.
class TicketsOnStack : public StackTest
{
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        m_admin = std::make_unique<StackAdmin>(m_stack);
        m_tenant = m_admin->createTenant(QStringLiteral("tickets"));
        m_companyId = m_tenant.companyId;
        m_storeId = m_tenant.storeId;
        m_client = signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password);
        m_tickets = repositoryFor(
            m_client, [this] { return m_companyId; }, [this] { return m_storeId; });
        m_trackings = std::make_shared<TrackingRepository>(m_client);
        m_changes = std::make_unique<QSignalSpy>(m_tickets.get(), &TicketRepository::onTicketsChanged);
        m_otherStoreId =
            m_admin
                ->insert(QStringLiteral("stores"), QJsonObject{{QStringLiteral("company_id"), m_tenant.companyId},
                                                               {QStringLiteral("name"), QStringLiteral("Secondo")},
                                                               {QStringLiteral("address"), QStringLiteral("Via 2")}})
                .value(QStringLiteral("id"))
                .toString();
    }

    [[nodiscard]] static std::shared_ptr<TicketRepository> repositoryFor(std::shared_ptr<supabase::Client> client,
                                                                         CompanyIdSource company, StoreIdSource store)
    {
        auto sequences = std::make_shared<DocumentSequenceRepository>(client, company);
        return std::make_shared<TicketRepository>(client, sequences, company, std::move(store));
    }

    // An open repair of the shop's store, to be changed before it is stored.
    [[nodiscard]] TicketModel draft(const QString &request) const
    {
        TicketModel ticket = TicketModel::empty;
        ticket.companyId = m_tenant.companyId;
        ticket.storeId = m_tenant.storeId;
        ticket.createdById = m_tenant.staffId;
        ticket.request = request;
        return ticket;
    }

    TicketModel stored(const TicketModel &ticket) { return runTask(m_tickets->insertTicket(ticket)); }

    // A row written with the service key, its creation time given, so that the order of a page is known.
    QString addRow(const QString &request, const QDateTime &createdAt, const std::optional<QString> &storeId,
                   QJsonObject extra = {})
    {
        extra.insert(QStringLiteral("company_id"), m_tenant.companyId);
        extra.insert(QStringLiteral("store_id"), storeId ? QJsonValue(*storeId) : QJsonValue(QJsonValue::Null));
        extra.insert(QStringLiteral("request"), request);
        extra.insert(QStringLiteral("created_at"), createdAt.toUTC().toString(Qt::ISODateWithMs));
        return m_admin->insert(QStringLiteral("tickets"), extra).value(QStringLiteral("id")).toString();
    }

    // Change events are queued: let them arrive before counting.
    qsizetype changesSoFar()
    {
        QCoreApplication::processEvents();
        return m_changes->count();
    }

    std::unique_ptr<StackAdmin> m_admin;
    TestTenant m_tenant;
    std::optional<QString> m_companyId;
    std::optional<QString> m_storeId;
    QString m_otherStoreId;
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<TicketRepository> m_tickets;
    std::shared_ptr<TrackingRepository> m_trackings;
    std::unique_ptr<QSignalSpy> m_changes;
};

} // namespace korvan::testing
