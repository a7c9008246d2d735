#pragma once

#include "core/data/app_exception.h"
#include "features/customer_orders/data/customer_orders_repository.h"

#include "stack_testing.h"

#include <supabase/client.h>

#include <QDateTime>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace korvan::testing {

// A shop on the stack with its owner signed in and the orders repository as that owner; customers and
// orders made to order. A second company is made only by the tests that need one.
class OrdersOnStack : public StackTest
{
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        m_admin = std::make_unique<StackAdmin>(m_stack);
        m_tenant = m_admin->createTenant(QStringLiteral("orders"));
        m_companyId = m_tenant.companyId;
        m_client = signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password);
        m_orders = std::make_shared<CustomerOrdersRepository>(m_client, companySource());
    }

    [[nodiscard]] CompanyIdSource companySource()
    {
        return [this] { return m_companyId; };
    }

    // An Italian mobile number no other test of the run uses, so outbox counts are this test's.
    [[nodiscard]] static QString uniqueMobile()
    {
        static int serial = 0;
        const qint64 stamp = QDateTime::currentMSecsSinceEpoch() % 1000000 * 10 + (serial++ % 10);
        return QStringLiteral("347") + QString::number(stamp).rightJustified(7, u'0');
    }

    // A customer row of the given company written by the given client; answers the row as stored.
    [[nodiscard]] static QJsonObject addCustomer(supabase::Client &client, const QString &companyId,
                                                 const QString &name, const QString &phone = {},
                                                 const QString &alternative = {})
    {
        const QJsonObject row{{QStringLiteral("name"), name},
                              {QStringLiteral("phone_number"), phone},
                              {QStringLiteral("alternative_phone_number"), alternative},
                              {QStringLiteral("company_id"), companyId}};
        return *runTask(
                    client.from(QStringLiteral("customers")).insert(row).select(QStringLiteral("*")).single().execute())
                    .row();
    }

    [[nodiscard]] QString customerId(const QString &name, const QString &phone = {})
    {
        return addCustomer(*m_client, m_tenant.companyId, name, phone).value(QStringLiteral("id")).toString();
    }

    // An order of the shop dated now, to be changed before it is stored.
    [[nodiscard]] CustomerOrderModel draft(const QString &product,
                                           CustomerOrderStatus status = CustomerOrderStatus::toOrder) const
    {
        CustomerOrderModel order;
        order.companyId = m_tenant.companyId;
        order.storeId = m_tenant.storeId;
        order.createdById = m_tenant.staffId;
        order.productDescription = product;
        order.status = status;
        order.orderDate = QDateTime::currentDateTime();
        return order;
    }

    CustomerOrderModel stored(const CustomerOrderModel &order) { return runTask(m_orders->insertOrder(order)); }

    // The text a holder shows for the task's failure; empty when it did not fail.
    template<typename T>
    [[nodiscard]] static QString failureOf(QCoro::Task<T> task)
    {
        try {
            (void)runTask(std::move(task));
        } catch (const std::exception &error) {
            return errorText(error);
        }
        return {};
    }

    std::unique_ptr<StackAdmin> m_admin;
    TestTenant m_tenant;
    std::optional<QString> m_companyId;
    std::shared_ptr<supabase::Client> m_client;
    std::shared_ptr<CustomerOrdersRepository> m_orders;
};

} // namespace korvan::testing
