/*
 * Reads and writes the customer orders of the session's company in the backend. Filters become
 * conditions on one query, and the writes go through a shared table helper and announce a change
 * only after they have succeeded. Failures of the order list and of the writes are raised again
 * with an Italian text in front, while a failed read of one order or of the tags is logged and
 * gives an empty result.
 */
#include "features/customer_orders/data/customer_orders_repository.h"

#include "core/data/every_page.h"
#include "core/data/repository_failure.h"
#include "core/data/text_filters.h"
#include "core/logging/log.h"

#include <supabase/client.h>

#include <QJsonArray>
#include <QMetaObject>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Put in front of the cause when a failure is raised, hence the colon and the space at the end.
const QString kLoadFailure = u"Impossibile caricare gli ordini: "_s;
const QString kInsertFailure = u"Errore nella creazione dell'ordine: "_s;
const QString kUpdateFailure = u"Errore nell'aggiornamento dell'ordine: "_s;
const QString kDeleteFailure = u"Errore nell'eliminazione dell'ordine: "_s;

TableOptions ordersTable(CompanyIdSource companyId)
{
    TableOptions options;
    options.table = u"customer_orders"_s;
    options.select = CustomerOrdersRepository::kOrderSelect;
    options.companyId = std::move(companyId);
    return options;
}

// Local midnight of the first day to the last millisecond of the last one, sent in UTC.
QString startOfDay(QDate day)
{
    // The day is the one of the local clock: at one hour ahead of UTC, 10 January starts at 23:00
    // UTC on 9 January.
    return utcIsoText(QDateTime(day, QTime(0, 0)));
}

QString endOfDay(QDate day)
{
    // Goes with a "less than or equal" condition, so orders of the last day itself are included.
    return utcIsoText(QDateTime(day, QTime(23, 59, 59, 999)));
}

// Only this column is sent, which leaves the other fields of the row as they are.
QJsonObject statusOnly(CustomerOrderStatus status)
{
    return QJsonObject{{u"status"_s, customerOrderStatusValue(status)}};
}

// Tags differing in case stay separate but sort together: " vip", "VIP" and "abito" give "abito",
// "vip", "VIP", the stable sort keeping the first two in the order they were met.
QStringList distinctSortedTags(const QJsonArray &rows)
{
    QStringList tags;
    for (const QJsonValue row : rows)
        for (const QJsonValue tag : row.toObject().value(u"tags"_s).toArray()) {
            // A tag stored as a number is read as its text, 12 as "12"; a null becomes empty text
            // and is left out.
            const QString text = (tag.isString() ? tag.toString() : tag.toVariant().toString()).trimmed();
            if (!text.isEmpty() && !tags.contains(text))
                tags.append(text);
        }
    std::stable_sort(tags.begin(), tags.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return tags;
}

// The orders whose own texts or whose customer's name or numbers hold the text. The backend tells which
// customers match, through an embed of the customer that only filters: no list of them travels, so any number
// of matching customers is searched, and a hosted backend's cap on the rows of one answer cannot cut it short.
supabase::QueryBuilder searchedFor(supabase::QueryBuilder query, const QString &text)
{
    // The embed needs a name of its own, because the normal select already embeds the customers to
    // be shown.
    const QString customer = u"searched_customer"_s;
    const QString ownTexts = containsAnyOf({u"product_description"_s, u"notes"_s, u"external_code"_s}, text);
    // The first condition narrows the embedded customer, the second keeps an order if its own
    // texts match or that customer is still there. Searching "rossi" thus finds an order whose
    // notes lack the word but whose customer is called Rossi.
    return query.select(CustomerOrdersRepository::kOrderSelect + u", "_s + customer + u":customers()"_s)
        .orFilter(containsAnyOf({u"name"_s, u"phone_number"_s, u"alternative_phone_number"_s}, text), customer)
        .orFilter(ownTexts + u","_s + customer + u".not.is.null"_s);
}

} // namespace

const QString CustomerOrdersRepository::kOrderSelect =
    u"*, customers(*), stores(*), staff_members(*), attachments(*)"_s;

CustomerOrdersRepository::CustomerOrdersRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId,
                                                   std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_orders(client, ordersTable(std::move(companyId)), [clock = std::move(clock)](CustomerOrderModel &order) {
          // Fills in the present time only where the order has no valid date, so a date already
          // set is kept.
          if (!order.orderDate.isValid())
              order.orderDate = clock->now();
      })
{
}

QCoro::Task<std::vector<CustomerOrderModel>> CustomerOrdersRepository::fetchOrders(CustomerOrderFilters filters) const
{
    try {
        // A comma separates the conditions inside an "or" filter, so one typed in the search
        // becomes a space: "Rossi,Mario" is searched as "Rossi Mario".
        const QString search = filters.searchTerm.value_or(QString()).trimmed().replace(u',', u' ');
        // The references stay good because filters and search live in this coroutine until the
        // list has been awaited. The conditions add up, except that one shared tag is enough for
        // the tag filter; a filter left empty adds none.
        const auto shape = [&filters, &search](supabase::QueryBuilder query) {
            if (const QStringList statuses = dbStatuses(filters.quickFilter); !statuses.isEmpty())
                query = query.inFilter(u"status"_s, asVariants(statuses));
            if (filters.storeId && !filters.storeId->isEmpty())
                query = query.eq(u"store_id"_s, *filters.storeId);
            if (filters.dateRange)
                query = query.gte(u"order_date"_s, startOfDay(filters.dateRange->first))
                            .lte(u"order_date"_s, endOfDay(filters.dateRange->second));
            if (!filters.tags.isEmpty())
                query = query.overlaps(u"tags"_s, filters.tags);
            if (!search.isEmpty())
                query = searchedFor(std::move(query), search);
            return query.order(u"order_date"_s, newestFirst());
        };
        // Awaited inside the try block, so that a failure of the read is caught here and not
        // passed on without its text.
        co_return co_await m_orders.list(QString(), shape);
    } catch (const std::exception &error) {
        // This call has to throw, since the coroutine has no value to return after it.
        raiseFailureWithCause(kLoadFailure, error);
    }
}

QCoro::Task<std::optional<CustomerOrderModel>> CustomerOrdersRepository::getOrderById(QString id) const
{
    try {
        co_return co_await m_orders.byId(id, QString());
    } catch (const std::exception &error) {
        // Callers get the same empty result for a failed read as for an order that is not there;
        // only the log tells them apart.
        logLine(u"Errore getOrderById ("_s + id + u"): "_s + QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<CustomerOrderModel> CustomerOrdersRepository::insertOrder(CustomerOrderModel order)
{
    try {
        // The caller gets the order as the backend stored it, not the one it passed in.
        CustomerOrderModel stored = co_await m_orders.insert(order, QString());
        announceChange();
        co_return stored;
    } catch (const std::exception &error) {
        raiseFailureWithCause(kInsertFailure, error);
    }
}

QCoro::Task<CustomerOrderModel> CustomerOrdersRepository::updateOrder(CustomerOrderModel order)
{
    try {
        CustomerOrderModel stored = co_await m_orders.replace(order, QString());
        announceChange();
        co_return stored;
    } catch (const std::exception &error) {
        raiseFailureWithCause(kUpdateFailure, error);
    }
}

QCoro::Task<> CustomerOrdersRepository::updateOrderStatus(QString id, CustomerOrderStatus status)
{
    try {
        // Sends the status alone, unlike updateOrder, which replaces the order with the caller's
        // copy.
        co_await m_orders.update(id, statusOnly(status), QString());
        announceChange();
    } catch (const std::exception &error) {
        raiseFailureWithCause(kUpdateFailure, error);
    }
}

QCoro::Task<> CustomerOrdersRepository::deleteOrder(QString id)
{
    try {
        co_await m_orders.remove(id, QString());
        announceChange();
    } catch (const std::exception &error) {
        raiseFailureWithCause(kDeleteFailure, error);
    }
}

QCoro::Task<QStringList> CustomerOrdersRepository::fetchDistinctTags() const
{
    try {
        // This query does not go through the table helper, so the company condition is added by
        // hand. Rows whose tags are null are left out by the backend.
        const supabase::QueryBuilder tagged = m_client->from(u"customer_orders"_s)
                                                  .select(u"tags"_s)
                                                  .eq(u"company_id"_s, m_orders.currentCompanyId())
                                                  .notFilter(u"tags"_s, u"is"_s, QVariant());
        const QJsonArray rows = co_await readRows(tagged);
        co_return distinctSortedTags(rows);
    } catch (const std::exception &error) {
        logLine(u"Errore fetchDistinctTags: "_s + QString::fromUtf8(error.what()));
        // An empty list lets the order list go on without tags to choose from.
        co_return QStringList();
    }
}

// Listeners hear of the change after the writing call has returned to its caller's loop.
void CustomerOrdersRepository::announceChange()
{
    // Queued on this object, so Qt drops the call if the repository is destroyed before the event
    // loop gets to it.
    QMetaObject::invokeMethod(this, &CustomerOrdersRepository::onOrdersChanged, Qt::QueuedConnection);
}

} // namespace korvan
