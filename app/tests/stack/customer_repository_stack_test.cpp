/*
 * Exercises CustomerRepository against a running backend: how it normalises what it stores, lists
 * a register longer than one answer, searches, and keeps one company out of another's customers.
 * The fixture holds one repository for each of two shops, each with its own signed-in client and
 * company id. Most tests store customers through add() and read them back through the repository;
 * the paging tests write through a database session instead, and one of them also does so in the
 * middle of a read through a proxy.
 */
#include "core/data/app_exception.h"
#include "features/customers/data/customer_repository.h"

#include "loopback_proxy.h"
#include "second_gateway.h"
#include "superuser_session.h"
#include "two_shops_on_stack.h"

#include <supabase/client.h>

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QSet>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

// Sorting makes comparisons independent of the order of the answer. Expected lists must follow
// plain character order too: "Rossi Mario" comes before "Rossi, Mario", because a space sorts
// before a comma.
QStringList namesOf(const std::vector<CustomerModel> &customers)
{
    QStringList names;
    for (const CustomerModel &customer : customers)
        names.append(customer.name);
    names.sort();
    return names;
}

// The customer register of each of two shops.
class CustomerRepositoryOnStack : public testing::TwoShopsOnStack
{
protected:
    void SetUp() override
    {
        TwoShopsOnStack::SetUp();
        if (noStack())
            return;
        m_customers =
            std::make_unique<CustomerRepository>(m_client, [this] { return std::optional(m_mine.companyId); });
        // The second repository differs in both client and company id, so its calls reach the
        // backend as the other shop's user.
        m_theirCustomers =
            std::make_unique<CustomerRepository>(m_theirClient, [this] { return std::optional(m_theirs.companyId); });
    }

    // Returns the customer as the backend stored it, so the result carries the id that
    // attachFile() and the later calls need.
    CustomerModel add(const QString &name, const QString &phone = {}, bool active = true)
    {
        CustomerModel customer{.name = name, .phoneNumber = phone, .companyId = m_mine.companyId};
        customer.isActive = active;
        return testing::runTask(m_customers->insertCustomer(customer));
    }

    // Writes the attachment's row and uploads no content, which is enough for tests that count a
    // customer's files. The customer must have been stored, as reading a missing id throws.
    void attachFile(const CustomerModel &customer, const QString &name)
    {
        (void)testing::runTask(m_client->from(u"attachments"_s)
                                   .insert(QJsonObject{{u"company_id"_s, m_mine.companyId},
                                                       {u"customer_id"_s, customer.id.value()},
                                                       {u"name"_s, name}})
                                   .execute());
    }

    std::unique_ptr<CustomerRepository> m_customers;
    std::unique_ptr<CustomerRepository> m_theirCustomers;
};

TEST_F(CustomerRepositoryOnStack, StoresTypedValuesNormalisedAndReadsThemBack)
{
    // Each field is typed with stray spaces or odd capitals. They are trimmed, the email goes to
    // lower case and the fiscal code to upper case, while the note must stay exactly as written.
    CustomerModel typed{.name = u"  Mario ROSSI "_s,
                        .phoneNumber = u" 333 1234567 "_s,
                        .email = u" Mario.Rossi@Example.IT "_s,
                        .note = u"  come scritto  "_s,
                        .companyId = m_mine.companyId,
                        .fiscalCode = u" rssmra80a01h501u "_s};
    const CustomerModel stored = testing::runTask(m_customers->insertCustomer(typed));

    ASSERT_TRUE(stored.id);
    EXPECT_TRUE(stored.createdAt);
    EXPECT_EQ(stored.name, u"Mario Rossi"_s);
    EXPECT_EQ(stored.phoneNumber, u"333 1234567"_s);
    EXPECT_EQ(stored.email, u"mario.rossi@example.it"_s);
    EXPECT_EQ(stored.note, u"  come scritto  "_s);
    EXPECT_EQ(stored.fiscalCode, u"RSSMRA80A01H501U"_s);
    EXPECT_FALSE(stored.attachments) << "an insert answers the row without its files";

    // Reads the column itself, past the repository. "  Mario ROSSI " is stored as "mario rossi"
    // and comes back as "Mario Rossi", so the capitals are added on the way out and are not in the
    // table.
    const QJsonObject row =
        testing::runTask(m_client->from(u"customers"_s).select(u"name"_s).eq(u"id"_s, *stored.id).single().execute())
            .row()
            .value();
    EXPECT_EQ(row.value(u"name"_s).toString(), u"mario rossi"_s);
}

TEST_F(CustomerRepositoryOnStack, UpdateOverwritesTheRowAndRefusesACustomerWithoutId)
{
    const CustomerModel stored = add(u"anna bianchi"_s, u"3331"_s);
    // Changes two fields on a copy and keeps the rest, including the id that tells the update
    // which row to overwrite.
    const CustomerModel changed =
        copyWith(stored, &CustomerModel::alternativePhoneNumber, u" 3339 "_s, &CustomerModel::doNotDisturb, true);
    const CustomerModel updated = testing::runTask(m_customers->updateCustomer(changed));
    EXPECT_EQ(updated.alternativePhoneNumber, u"3339"_s);
    EXPECT_TRUE(updated.doNotDisturb);
    EXPECT_EQ(updated.id, stored.id);

    CustomerModel unsaved = stored;
    // Without an id there is no row to aim at, so the call has to fail instead of storing
    // something.
    unsaved.id.reset();
    EXPECT_FALSE(failureOf(m_customers->updateCustomer(unsaved)).isEmpty());
}

TEST_F(CustomerRepositoryOnStack, ListsOnlyActiveCustomersFromAToZWithTheirFiles)
{
    // Added in reverse order, so a list in order of insertion would fail. The inactive "carlo"
    // would fall between Bruno and Zeno if he were listed.
    const CustomerModel zeno = add(u"zeno"_s);
    add(u"bruno"_s);
    add(u"aldo"_s);
    add(u"carlo inattivo"_s, {}, false);
    attachFile(zeno, u"documento.pdf"_s);
    attachFile(zeno, u"contratto.pdf"_s);

    const auto listed = testing::runTask(m_customers->getCustomers(m_mine.companyId));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].name, u"Aldo"_s);
    EXPECT_EQ(listed[1].name, u"Bruno"_s);
    EXPECT_EQ(listed[2].name, u"Zeno"_s);
    EXPECT_EQ(listed[2].files().size(), 2);
    EXPECT_EQ(listed[0].files().size(), 0);

    // A single customer read by id must bring its files along, just as the list does.
    const CustomerModel byId = testing::runTask(m_customers->getCustomerById(zeno.id.value()));
    EXPECT_EQ(byId.files().size(), 2);
}

TEST_F(CustomerRepositoryOnStack, MoreCustomersThanOneAnswerHoldsAreListedWholeWithTheirFiles)
{
    // A thousand namesakes, whose order only their ids settle, and the last of the register after them.
    testing::SuperuserSession(m_stack).query("insert into public.customers (company_id, name) "
                                             "select $1::uuid, 'rossi' from generate_series(1, 1000)",
                                             {m_mine.companyId});
    // The name sorts after all the "rossi" rows, which puts this customer at the very end of the
    // last page. The phone number is there for the search below.
    const CustomerModel zeno = add(u"zeno"_s, u"3339990001"_s);
    attachFile(zeno, u"documento.pdf"_s);
    attachFile(zeno, u"contratto.pdf"_s);

    // Through the stack's gateway, whose answers hold as many rows as a hosted project's, and through one whose
    // answers hold fewer than a page asks for, as a project whose cap was lowered.
    const testing::SecondGateway capped(m_stack, {{u"KORVAN_REST_MAX_ROWS"_s, u"300"_s}});
    ASSERT_TRUE(capped.running());
    // The same checks run against both gateways, each with a client of its own. A reader that took
    // a short answer for the end of the list would stop after 300 rows on the capped one.
    for (const testing::StackFacts &gateway : {m_stack, *capped.env()}) {
        SCOPED_TRACE(gateway.url.toStdString());
        CustomerRepository customers(testing::signedInClient(gateway, m_mine.user.email, m_mine.user.password),
                                     [this] { return std::optional(m_mine.companyId); });
        const std::vector<CustomerModel> listed = testing::runTask(customers.getCustomers(m_mine.companyId));
        ASSERT_EQ(listed.size(), 1001u);
        QSet<QString> ids;
        // A customer without an id counts as an empty string, so several of them would shrink the
        // set and fail the count just as repeated ids do.
        for (const CustomerModel &customer : listed)
            ids.insert(customer.id.value_or(QString()));
        EXPECT_EQ(ids.size(), 1001) << "no customer listed twice";
        // The last customer still has both files, so attachments are read for later pages and not
        // just the first.
        EXPECT_EQ(listed.back().id, zeno.id);
        EXPECT_EQ(listed.back().files().size(), 2);
        // "999000" sits in the middle of 3339990001, so the search must match inside a phone
        // number, not just at its start.
        EXPECT_EQ(namesOf(testing::runTask(customers.searchCustomers(m_mine.companyId, u"999000"_s))),
                  QStringList{u"Zeno"_s});
    }
}

TEST_F(CustomerRepositoryOnStack, CustomersAddedWhileTheRegisterIsReadAreNeitherListedTwiceNorInAnothersPlace)
{
    // One more customer than an answer holds, so that the register is read in two pages.
    testing::SuperuserSession database(m_stack);
    // Padding to four digits makes the order of the text equal the order of the numbers: without
    // it "cliente 10" would sort before "cliente 2".
    database.query("insert into public.customers (company_id, name) "
                   "select $1::uuid, 'cliente ' || lpad(n::text, 4, '0') from generate_series(1, 1001) n",
                   {m_mine.companyId});
    // Between the two pages, a customer among those already read and one among those still to come.
    testing::LoopbackProxy proxy(m_stack.baseUrl());
    int reads = 0;
    proxy.setRules([&](const QString &method, const QString &path) {
        // Only register reads are counted, and the insert happens before the second one is passed
        // on. "cliente 0000 prima" pushes each later row down by one, so a second page that
        // skipped the first 1000 rows would start at "cliente 1000" again. Continuing after the
        // last customer read avoids that.
        if (method == u"GET" && path.startsWith(u"/rest/v1/customers?") && ++reads == 2)
            database.query("insert into public.customers (company_id, name) "
                           "values ($1::uuid, 'cliente 0000 prima'), ($1::uuid, 'cliente 9999 dopo')",
                           {m_mine.companyId});
        return testing::LoopbackProxy::Rule{};
    });
    CustomerRepository customers(testing::signedInClient(m_stack, m_mine.user.email, m_mine.user.password, proxy.url()),
                                 [this] { return std::optional(m_mine.companyId); });

    const std::vector<CustomerModel> listed = testing::runTask(customers.getCustomers(m_mine.companyId));
    // With fewer than two reads the rows in between were never inserted, and the checks below
    // would prove nothing.
    ASSERT_GE(reads, 2);
    QStringList names;
    // Lower case undoes the capitals the repository adds, so the names compare with those inserted
    // above.
    for (const CustomerModel &customer : listed)
        names.append(customer.name.toLower());
    EXPECT_EQ(names.count(u"cliente 9999 dopo"_s), 1) << "the one still to come is listed once";
    EXPECT_EQ(names.count(u"cliente 1000"_s), 1) << "the last of the first page is not listed again";
    EXPECT_EQ(QSet<QString>(names.cbegin(), names.cend()).size(), names.size()) << "no customer listed twice";
    // None of the original customers may be lost either; 7 is looked up as "cliente 0007". The one
    // added before the first page's end is not required, as its place had already been read.
    for (int n = 1; n <= 1001; ++n)
        EXPECT_TRUE(names.contains(u"cliente %1"_s.arg(n, 4, 10, QLatin1Char('0')))) << n;
}

TEST_F(CustomerRepositoryOnStack, SearchTakesReservedCharactersLiterallyAndFindsInactiveCustomers)
{
    // These names hold commas, dots, brackets and quotes, which have a meaning of their own in the
    // text of a query filter. The last customer is inactive and must still be found.
    add(u"rossi, mario"_s);
    add(u"s.r.l. verdi"_s);
    add(u"bar (centro)"_s);
    add(u"il \"pub\""_s);
    add(u"rossi mario"_s, u"+39 333"_s);
    add(u"vecchio cliente"_s, u"0612345"_s, false);

    // A query of "," must find "Rossi, Mario" and not "Rossi Mario", and "ROSSI" finds both, since
    // case is ignored. The last query looks like a piece of filter; taken as plain text it matches
    // nobody.
    const struct
    {
        QString query;
        QStringList expected;
    } cases[] = {
        {u","_s, {u"Rossi, Mario"_s}},
        {u"s.r"_s, {u"S.r.l. Verdi"_s}},
        {u"(centro)"_s, {u"Bar (centro)"_s}},
        {u"\"pub\""_s, {u"Il \"pub\""_s}},
        {u"+39"_s, {u"Rossi Mario"_s}},
        {u"0612"_s, {u"Vecchio Cliente"_s}},
        {u"ROSSI"_s, {u"Rossi Mario"_s, u"Rossi, Mario"_s}},
        {u"),name.eq.x"_s, {}},
    };
    for (const auto &[query, expected] : cases) {
        const auto found = testing::runTask(m_customers->searchCustomers(m_mine.companyId, query));
        EXPECT_EQ(namesOf(found), expected) << query.toStdString();
    }
}

TEST_F(CustomerRepositoryOnStack, SearchAnswersAtMostTenAndNeverFails)
{
    // Twelve customers match the search, two more than it may return.
    for (int i = 0; i < 12; ++i)
        add(u"cliente %1"_s.arg(i));
    EXPECT_EQ(testing::runTask(m_customers->searchCustomers(m_mine.companyId, u"cliente"_s)).size(), 10u);
    // The company id is not a valid UUID. The search has to answer with an empty list, as an
    // exception would end the test here.
    EXPECT_TRUE(testing::runTask(m_customers->searchCustomers(u"not-a-uuid"_s, u"cliente"_s)).empty());
}

TEST_F(CustomerRepositoryOnStack, AnotherCompanyNeitherSeesNorReachesMyCustomers)
{
    const CustomerModel mine = add(u"segreto"_s, u"3330000"_s);
    attachFile(mine, u"doc.pdf"_s);

    // The other shop's client asks with my company's id, so it is the access rules of the backend
    // that are put to the test.
    EXPECT_TRUE(testing::runTask(m_theirCustomers->getCustomers(m_mine.companyId)).empty());
    EXPECT_TRUE(testing::runTask(m_theirCustomers->searchCustomers(m_mine.companyId, u"segreto"_s)).empty());
    // The backend's own words, with no sentence of ours in front: the form shows them as they are.
    EXPECT_EQ(failureOf(m_theirCustomers->getCustomerById(mine.id.value())),
              u"JSON object requested, multiple (or no) rows returned"_s);

    // Knowing the real id of my customer must not be enough to change it.
    CustomerModel hijack = copyWith(mine, &CustomerModel::name, u"preso"_s);
    EXPECT_FALSE(failureOf(m_theirCustomers->updateCustomer(hijack)).isEmpty());
    // An insert naming my company lands in theirs, never in mine.
    const CustomerModel planted = testing::runTask(
        m_theirCustomers->insertCustomer(CustomerModel{.name = u"intruso"_s, .companyId = m_mine.companyId}));
    EXPECT_EQ(planted.companyId, m_theirs.companyId);

    // Read back as the owner: name and file are untouched, and the list below shows that the
    // planted customer did not end up in my register.
    const CustomerModel still = testing::runTask(m_customers->getCustomerById(mine.id.value()));
    EXPECT_EQ(still.name, u"Segreto"_s);
    EXPECT_EQ(still.files().size(), 1);
    EXPECT_EQ(namesOf(testing::runTask(m_customers->getCustomers(m_mine.companyId))), QStringList{u"Segreto"_s});
}

} // namespace
} // namespace korvan
