/*
 * Runs the customer orders repository against a live stack and checks what its writes store and
 * announce, what its filters and searches return, and what a second company can reach. The fixture
 * signs in a shop owner through its base class, then adds the other company and a spy on the
 * change signal. Small cases build an order with draft, save it with stored and read it back
 * through fetch; the large ones insert rows in bulk, past the repository, so those writes are not
 * what is being tested. Reads go through the repository under test, and the expected lists check
 * its sorting too unless they are sorted first.
 */
#include "orders_on_stack.h"
#include "rome_time.h"
#include "second_gateway.h"
#include "superuser_session.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ctime>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Keeps the sequence of the answer, so comparing with a literal list checks the sorting as well as
// the contents. Tests that care only about membership sort the result before comparing.
QStringList productsOf(const std::vector<CustomerOrderModel> &orders)
{
    QStringList products;
    for (const CustomerOrderModel &order : orders)
        products.append(order.productDescription);
    return products;
}

using testing::RomeTime;

// The orders repository as a shop owner, with a second company beside it and the change events counted.
class CustomerOrdersOnStack : public testing::OrdersOnStack
{
protected:
    void SetUp() override
    {
        // Must run first: m_admin and m_orders, used below, come from the base class.
        OrdersOnStack::SetUp();
        // Returning here leaves m_changes null, so changesSoFar() must not be called when there is
        // no stack.
        if (noStack())
            return;
        m_theirs = m_admin->createTenant(u"orders-other"_s);
        // The spy counts only what is emitted after this point, by this very repository object. A
        // test that built another repository would not see its events here.
        m_changes = std::make_unique<QSignalSpy>(m_orders.get(), &CustomerOrdersRepository::onOrdersChanged);
    }

    std::vector<CustomerOrderModel> fetch(CustomerOrderFilters filters)
    {
        return testing::runTask(m_orders->fetchOrders(filters));
    }

    // Change events are queued: let them arrive before counting.
    qsizetype changesSoFar()
    {
        QCoreApplication::processEvents();
        // The count runs from SetUp and is never reset, so a test doing several writes expects 1,
        // 2, 3 and so on, not one each time.
        return m_changes->count();
    }

    testing::TestTenant m_theirs;
    // Being a member of the derived class, the spy is destroyed before the members of the base
    // class.
    std::unique_ptr<QSignalSpy> m_changes;
};

TEST_F(CustomerOrdersOnStack, EachWriteIsStoredWithItsEmbedsAndAnnouncedOnce)
{
    CustomerOrderModel order = draft(u"Cover iPhone"_s);
    // The name goes in as lower case and the embed below is expected to read "Mario Rossi". The
    // tag, likewise, goes in with spaces around it and comes back trimmed.
    order.customerId = customerId(u"mario rossi"_s, u"3331112222"_s);
    order.price = 25;
    order.tags = {u" urgente "_s};

    const CustomerOrderModel inserted = stored(order);
    EXPECT_EQ(changesSoFar(), 1);
    // These two are ASSERTs because the id and the customer are dereferenced further down; an
    // EXPECT would carry on into an empty optional.
    ASSERT_TRUE(inserted.id);
    ASSERT_TRUE(inserted.customer);
    EXPECT_EQ(inserted.customer->name, u"Mario Rossi"_s);
    EXPECT_TRUE(inserted.storeDisplayName);
    EXPECT_TRUE(inserted.createdByName);
    EXPECT_TRUE(inserted.createdAt);
    EXPECT_EQ(inserted.tags, QStringList{u"urgente"_s});
    // Compared as milliseconds since the epoch, so the instant must survive the round trip
    // whatever time zone the returned value is expressed in.
    EXPECT_EQ(inserted.orderDate.toMSecsSinceEpoch(), order.orderDate.toMSecsSinceEpoch());

    // Editing a copy leaves inserted as it was before the notes, which the status step below
    // relies on as its stale version.
    CustomerOrderModel edited = inserted;
    edited.notes = u"Colore nero"_s;
    const CustomerOrderModel updated = testing::runTask(m_orders->updateOrder(edited));
    EXPECT_EQ(updated.notes, u"Colore nero"_s);
    EXPECT_EQ(changesSoFar(), 2);

    // The list's copy still has no notes: writing the status alone must not bring that back.
    testing::runTask(m_orders->updateOrderStatus(*inserted.id, CustomerOrderStatus::arrived));
    EXPECT_EQ(changesSoFar(), 3);
    const std::optional<CustomerOrderModel> reread = testing::runTask(m_orders->getOrderById(*inserted.id));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->status, CustomerOrderStatus::arrived);
    EXPECT_EQ(reread->notes, u"Colore nero"_s);

    testing::runTask(m_orders->deleteOrder(*inserted.id));
    EXPECT_EQ(changesSoFar(), 4);
    // A missing order is an empty optional, not a failure.
    EXPECT_FALSE(testing::runTask(m_orders->getOrderById(*inserted.id)));
}

TEST_F(CustomerOrdersOnStack, RefusedWritesCarryTheirSentenceAndAnnounceNothing)
{
    // The draft has no id, so the update has no order to address. Only the start of the sentence
    // is compared, here and below, since the rest depends on the cause.
    EXPECT_TRUE(failureOf(m_orders->updateOrder(draft(u"Senza id"_s)))
                    .startsWith(u"Exception: Errore nell'aggiornamento dell'ordine: "_s));

    CustomerOrderModel foreignCustomer = draft(u"Cliente altrui"_s);
    // The other company's own client creates the customer, so the id exists but belongs to someone
    // else. This insert bypasses m_orders and so adds nothing to the change count.
    const auto theirClient = testing::signedInClient(m_stack, m_theirs.user.email, m_theirs.user.password);
    const QJsonObject theirCustomer{{u"name"_s, u"altro"_s}, {u"company_id"_s, m_theirs.companyId}};
    foreignCustomer.customerId =
        testing::runTask(theirClient->from(u"customers"_s).insert(theirCustomer).select(u"id"_s).single().execute())
            .row()
            ->value(u"id"_s)
            .toString();
    EXPECT_TRUE(failureOf(m_orders->insertOrder(foreignCustomer))
                    .startsWith(u"Exception: Errore nella creazione dell'ordine: "_s));

    // Without a company id both the delete and the list are expected to fail. This comes last so
    // that the two cases above fail for their own reasons and not for the missing company.
    m_companyId.reset();
    EXPECT_TRUE(failureOf(m_orders->deleteOrder(u"00000000-0000-0000-0000-000000000000"_s))
                    .startsWith(u"Exception: Errore nell'eliminazione dell'ordine: "_s));
    EXPECT_TRUE(failureOf(m_orders->fetchOrders({})).startsWith(u"Exception: Impossibile caricare gli ordini: "_s));
    EXPECT_EQ(changesSoFar(), 0);
}

TEST_F(CustomerOrdersOnStack, QuickFiltersShowCancelledOrdersOnlyUnderAll)
{
    // The orders are saved as cancelled, to order, delivered, but dated two days ago, now and
    // yesterday. The list under "all" is therefore newest first by order date, which differs from
    // the order of saving.
    CustomerOrderModel older = draft(u"Annullato"_s, CustomerOrderStatus::cancelled);
    older.orderDate = QDateTime::currentDateTime().addDays(-2);
    stored(older);
    stored(draft(u"Da ordinare"_s));
    CustomerOrderModel delivered = draft(u"Consegnato"_s, CustomerOrderStatus::delivered);
    delivered.orderDate = QDateTime::currentDateTime().addDays(-1);
    stored(delivered);

    // No order has the arrived status, so that filter must give an empty list, and "active" must
    // leave out both the delivered and the cancelled order.
    const std::vector<std::pair<CustomerOrderQuickFilter, QStringList>> cases{
        {CustomerOrderQuickFilter::active, {u"Da ordinare"_s}},
        {CustomerOrderQuickFilter::delivered, {u"Consegnato"_s}},
        {CustomerOrderQuickFilter::arrived, {}},
        {CustomerOrderQuickFilter::all, {u"Da ordinare"_s, u"Consegnato"_s, u"Annullato"_s}},
    };
    for (const auto &[filter, expected] : cases)
        EXPECT_EQ(productsOf(fetch({.quickFilter = filter})), expected)
            << customerOrderQuickFilterLabel(filter).toStdString();
}

TEST_F(CustomerOrdersOnStack, DateRangeTakesWholeLocalDaysAcrossTheClockChange)
{
    // In Rome the clocks jump from 02:00 to 03:00 on 30 March 2025, so that day lasts 23 hours.
    // The two chosen days run from 23:00 UTC on the 29th to 22:00 UTC on the 31st, 47 hours in
    // all; an end reckoned as 48 hours from the start would wrongly take in "Dopo".
    const RomeTime rome;
    const auto at = [](int day, int hour, int minute) { return QDateTime(QDate(2025, 3, day), QTime(hour, minute)); };
    // The dates sit on the edges: a minute before the range, its first instant, the last
    // millisecond of the 31st, and midnight of 1 April, which is 23:59 plus 60 seconds.
    const std::vector<std::pair<QString, QDateTime>> orders{
        {u"Prima"_s, at(29, 23, 59)},
        {u"Inizio"_s, at(30, 0, 0)},
        {u"Notte del cambio"_s, at(30, 3, 30)},
        {u"Fine"_s, QDateTime(QDate(2025, 3, 31), QTime(23, 59, 59, 999))},
        {u"Dopo"_s, at(31, 23, 59).addSecs(60)}};
    for (const auto &[product, date] : orders) {
        CustomerOrderModel order = draft(product);
        order.orderDate = date;
        stored(order);
    }
    // The times of the chosen dates are ignored: whole days 30 and 31 March.
    const CustomerOrderFilters filters{.quickFilter = CustomerOrderQuickFilter::all,
                                       .dateRange = std::pair(QDate(2025, 3, 30), QDate(2025, 3, 31))};
    // Both chosen days count in full, and the result is newest first.
    EXPECT_EQ(productsOf(fetch(filters)), (QStringList{u"Fine"_s, u"Notte del cambio"_s, u"Inizio"_s}));
}

TEST_F(CustomerOrdersOnStack, TwoTagsFindOrdersHoldingEither)
{
    for (const auto &[product, tags] : std::vector<std::pair<QString, QStringList>>{
             {u"A"_s, {u"vetrina"_s}}, {u"B"_s, {u"urgente"_s, u"altro"_s}}, {u"C"_s, {u"altro"_s}}, {u"D"_s, {}}}) {
        CustomerOrderModel order = draft(product);
        order.tags = tags;
        stored(order);
    }
    // A is found by "vetrina" and B by "urgente"; C holds only a tag not asked for and D has none.
    QStringList found = productsOf(fetch({.tags = {u"vetrina"_s, u"urgente"_s}}));
    found.sort();
    EXPECT_EQ(found, (QStringList{u"A"_s, u"B"_s}));
    // "altro" is on both B and C but must be listed once, and the tags come back in alphabetical
    // order.
    EXPECT_EQ(testing::runTask(m_orders->fetchDistinctTags()), (QStringList{u"altro"_s, u"urgente"_s, u"vetrina"_s}));
}

TEST_F(CustomerOrdersOnStack, ATagFindsTheOrdersHoldingItWhateverItsCharacters)
{
    // "a" and "b" beside "a,b" catch a tag split at its comma; the others are read by an unquoted array as its syntax.
    const QStringList tags{u"a"_s,   u"b"_s,       u"a,b"_s,  u"10\" pollici"_s, u"C:\\nuovo\\"_s,
                           u"{x}"_s, u"f(x), g"_s, u"NULL"_s, u"città ✓"_s};
    // Each order's product is its own tag, so the expected answer to a search for a tag is that
    // same text and nothing else: "a" must not bring up "a,b".
    for (const QString &tag : tags) {
        CustomerOrderModel order = draft(tag);
        order.tags = {tag};
        stored(order);
    }
    for (const QString &tag : tags)
        EXPECT_EQ(productsOf(fetch({.tags = {tag}})), QStringList{tag}) << tag.toStdString();
}

TEST_F(CustomerOrdersOnStack, SearchMatchesTheOrderTextsOrItsCustomerAndTakesEveryCharacterLiterally)
{
    CustomerOrderModel byCustomer = draft(u"Caricatore"_s);
    // The order's own text does not contain the name or the phone, so the cases that expect
    // "Caricatore" can only succeed through the customer.
    byCustomer.customerId = customerId(u"rossi mario"_s, u"3470001111"_s);
    stored(byCustomer);
    CustomerOrderModel byCode = draft(u"Cover"_s);
    byCode.externalCode = u"ART-(7).\"x\""_s;
    stored(byCode);
    stored(draft(u"Pellicola"_s));

    // The terms cover a comma where the name has a space, surrounding blanks, part of a phone
    // number, a different letter case and punctuation. The last one is shaped like filter syntax,
    // and taken as plain text it matches no order.
    const std::vector<std::pair<QString, QStringList>> cases{
        {u"Rossi,Mario"_s, {u"Caricatore"_s}}, {u" rossi "_s, {u"Caricatore"_s}}, {u"347000"_s, {u"Caricatore"_s}},
        {u"(7).\"x\""_s, {u"Cover"_s}},        {u"cover"_s, {u"Cover"_s}},        {u"a,b),status.eq.cancelled"_s, {}},
    };
    for (const auto &[term, expected] : cases)
        EXPECT_EQ(productsOf(fetch({.quickFilter = CustomerOrderQuickFilter::all, .searchTerm = term})), expected)
            << term.toStdString();
}

TEST_F(CustomerOrdersOnStack, AOneLetterSearchOverManyCustomersStillAnswers)
{
    QJsonArray rows;
    // All 150 names contain the letter searched for, so the customer side of the search matches
    // widely, while "Custodia" matches by its own text.
    for (int i = 0; i < 150; ++i)
        rows.append(QJsonObject{{u"name"_s, u"cliente %1"_s.arg(i)}, {u"company_id"_s, m_tenant.companyId}});
    testing::runTask(m_client->from(u"customers"_s).insert(rows).execute());
    stored(draft(u"Custodia"_s));
    EXPECT_EQ(productsOf(fetch({.quickFilter = CustomerOrderQuickFilter::all, .searchTerm = u"c"_s})),
              QStringList{u"Custodia"_s});
}

TEST_F(CustomerOrdersOnStack, ASearchFindsTheOrdersOfEveryMatchingCustomerHoweverManyMatch)
{
    constexpr int kCustomers = 250;
    QJsonArray customers;
    for (int i = 0; i < kCustomers; ++i)
        customers.append(QJsonObject{{u"name"_s, u"Esposito %1"_s.arg(i)}, {u"company_id"_s, m_tenant.companyId}});
    // The one customer who must not match. Without it, a search that ignored its term would still
    // pass.
    customers.append(QJsonObject{{u"name"_s, u"Bianchi"_s}, {u"company_id"_s, m_tenant.companyId}});
    // The names are asked for with the ids, so each order is paired with its customer without
    // relying on the sequence of the returned rows.
    const QJsonArray ids =
        testing::runTask(m_client->from(u"customers"_s).insert(customers).select(u"id, name"_s).execute()).rows();
    // The orders' own texts do not name their customers: only the customer lookup can find them.
    QJsonArray orders;
    for (const QJsonValue customer : ids) {
        const QString name = customer[u"name"_s].toString();
        // "Esposito 7" gives "Cover 7", the part after the first space; Bianchi's order is plain
        // "Cover" and must be absent from the result.
        CustomerOrderModel order = draft(name == u"Bianchi"_s ? u"Cover"_s : u"Cover "_s + name.section(u' ', 1));
        order.customerId = customer[u"id"_s].toString();
        orders.append(writeRecord(order));
    }
    testing::runTask(m_client->from(u"customer_orders"_s).insert(orders).execute());

    QStringList found = productsOf(fetch({.quickFilter = CustomerOrderQuickFilter::all, .searchTerm = u"esposito"_s}));
    QStringList expected;
    for (int i = 0; i < kCustomers; ++i)
        expected.append(u"Cover %1"_s.arg(i));
    // Both lists are sorted as text, with "Cover 10" before "Cover 2", so the comparison ignores
    // the sequence the repository returned.
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(CustomerOrdersOnStack, ASearchMatchingMoreCustomersThanARequestMayListStillAnswers)
{
    // One more than the items a request's list may carry.
    constexpr int kCustomers = 10001;
    QJsonArray customers;
    for (int i = 0; i < kCustomers; ++i)
        customers.append(QJsonObject{{u"name"_s, u"Ferrari %1"_s.arg(i)}, {u"company_id"_s, m_tenant.companyId}});
    const QJsonArray ids =
        testing::runTask(m_client->from(u"customers"_s).insert(customers).select(u"id, name"_s).execute()).rows();
    // Stops here if the answer was cut short, since the loop below indexes up to 10000.
    ASSERT_EQ(ids.size(), kCustomers);
    QJsonArray orders;
    // Takes the first, a middle and the last of the customers. Products are labelled by index and
    // all these customers match "ferrari", so the sequence of the returned ids does not matter.
    for (const int i : {0, 5000, kCustomers - 1}) {
        CustomerOrderModel order = draft(u"Cover %1"_s.arg(i));
        order.customerId = ids[i][u"id"_s].toString();
        orders.append(writeRecord(order));
    }
    // This order matches by its own text, the next one not at all.
    orders.append(writeRecord(draft(u"Pellicola Ferrari"_s)));
    orders.append(writeRecord(draft(u"Pellicola"_s)));
    testing::runTask(m_client->from(u"customer_orders"_s).insert(orders).execute());

    QStringList found = productsOf(fetch({.quickFilter = CustomerOrderQuickFilter::all, .searchTerm = u"ferrari"_s}));
    found.sort();
    EXPECT_EQ(found, (QStringList{u"Cover 0"_s, u"Cover 10000"_s, u"Cover 5000"_s, u"Pellicola Ferrari"_s}));
}

TEST_F(CustomerOrdersOnStack, MoreOrdersThanOneAnswerHoldsAreListedSearchedAndTaggedWhole)
{
    // Every order of one customer, a minute apart, each with a tag of its own; the last listed is the oldest.
    constexpr int kOrders = 1001;
    const QString zeno = customerId(u"zeno ultimo"_s);
    // One statement creates all the rows: n = 1 is "tag 0001" a minute ago, n = 1001 is "tag 1001"
    // and the oldest. The padding to four digits makes text order equal number order; without it
    // "tag 999" would sort last.
    testing::SuperuserSession(m_stack).query(
        "insert into public.customer_orders (company_id, store_id, customer_id, product_description, tags, "
        "order_date) select $1::uuid, $2::uuid, $3::uuid, 'Cover ' || n, array['tag ' || lpad(n::text, 4, '0')], "
        "now() - n * interval '1 minute' from generate_series(1, $4::int) n",
        {m_tenant.companyId, m_tenant.storeId, zeno, QString::number(kOrders)});

    // Through the stack's gateway, whose answers hold as many rows as a hosted project's, and through one whose
    // answers hold fewer than a page asks for, as a project whose cap was lowered.
    const testing::SecondGateway capped(m_stack, {{u"KORVAN_REST_MAX_ROWS"_s, u"300"_s}});
    // capped.env() is dereferenced next, so the test must stop if the gateway is not running. At
    // 300 rows an answer, 1001 orders need at least four answers.
    ASSERT_TRUE(capped.running());
    for (const testing::StackFacts &gateway : {m_stack, *capped.env()}) {
        SCOPED_TRACE(gateway.url.toStdString());
        // A repository of its own for each gateway, signed in as the same user, so both must list
        // the same rows.
        const CustomerOrdersRepository orders(
            testing::signedInClient(gateway, m_tenant.user.email, m_tenant.user.password), companySource());
        const QStringList tags = testing::runTask(orders.fetchDistinctTags());
        EXPECT_EQ(tags.size(), kOrders);
        EXPECT_EQ(tags.value(kOrders - 1), u"tag 1001"_s);
        // Once without a search and once by customer name, which the product texts do not contain,
        // so that both ways of listing must collect the whole set.
        for (const std::optional<QString> &search : {std::optional<QString>(), std::optional(u"zeno"_s)}) {
            const std::vector<CustomerOrderModel> listed = testing::runTask(
                orders.fetchOrders({.quickFilter = CustomerOrderQuickFilter::all, .searchTerm = search}));
            // An ASSERT, because back() on an empty vector is undefined.
            ASSERT_EQ(listed.size(), size_t(kOrders)) << search.value_or(u"no search"_s).toStdString();
            EXPECT_EQ(listed.back().productDescription, u"Cover 1001"_s);
            ASSERT_TRUE(listed.back().customer);
            EXPECT_EQ(listed.back().customer->name, u"Zeno Ultimo"_s);
        }
    }
}

TEST_F(CustomerOrdersOnStack, AnotherCompanyNeitherSeesNorRemovesTheOrders)
{
    CustomerOrderModel order = draft(u"Riservato"_s);
    order.customerId = customerId(u"bianchi"_s, u"3330000000"_s);
    const CustomerOrderModel mine = stored(order);

    const auto theirClient = testing::signedInClient(m_stack, m_theirs.user.email, m_theirs.user.password);
    // The repository's company source reads this variable by reference, so changing it later
    // changes which company the same repository asks for.
    std::optional<QString> theirCompany = m_theirs.companyId;
    CustomerOrdersRepository theirs(theirClient, [&theirCompany] { return theirCompany; });
    EXPECT_TRUE(testing::runTask(theirs.fetchOrders({.quickFilter = CustomerOrderQuickFilter::all})).empty());
    EXPECT_FALSE(testing::runTask(theirs.getOrderById(*mine.id)));
    // The order's survival is checked by the owner's reread at the end, not here.
    testing::runTask(theirs.deleteOrder(*mine.id));

    // Even asking for the other company by name shows nothing: the database decides, not the filter.
    theirCompany = m_tenant.companyId;
    EXPECT_TRUE(testing::runTask(theirs.fetchOrders({.quickFilter = CustomerOrderQuickFilter::all})).empty());
    // Asks past the repository for the customers with their orders embedded, so that the embed is
    // not a way round the rule either.
    const auto embedded = testing::runTask(theirClient->from(u"customers"_s)
                                               .select(u"id, customer_orders(id)"_s)
                                               .eq(u"company_id"_s, m_tenant.companyId)
                                               .execute());
    EXPECT_TRUE(embedded.rows().isEmpty());

    // Read as the owner, which shows that the order was there all along and the empty answers
    // above came from who was asking.
    const std::optional<CustomerOrderModel> still = testing::runTask(m_orders->getOrderById(*mine.id));
    ASSERT_TRUE(still);
    ASSERT_TRUE(still->customer);
    EXPECT_EQ(still->customer->name, u"Bianchi"_s);
}

} // namespace
} // namespace korvan
