// Every list the program reads by name, over the stack: in the order a shop reads the names, whatever their case
// and accents, and whoever wrote them (the program, in lower case where it normalises, or data written before it,
// capitalised). Customers and staff from A to Z; stores, providers, repair centres, brands and models from Z to A.
#include "features/attachments/data/attachments_repository.h"
#include "features/customers/data/customer_repository.h"
#include "features/master_data/products/data/product_repository.h"
#include "features/master_data/providers/data/provider_repository.h"
#include "features/master_data/staff/data/staff_repository.h"
#include "features/master_data/store/data/store_repository.h"
#include "features/tickets/data/tickets_shipping_repository.h"

#include "stack_testing.h"

#include <supabase/client.h>

#include <QJsonArray>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

class ListsByName;

// One list by name: the table its rows are added to (beside what a new shop has in it) and how the program reads it.
struct NameList
{
    const char *name;
    QStringList (ListsByName::*addAndRead)(const QStringList &names);
    // Read back in lower case: lists of normalised names show them capitalised.
    QStringList expected;
};

class ListsByName : public testing::StackTest, public ::testing::WithParamInterface<NameList>
{
public:
    QStringList customers(const QStringList &names);
    QStringList stores(const QStringList &names);
    QStringList staff(const QStringList &names);
    QStringList providers(const QStringList &names);
    QStringList repairCentres(const QStringList &names);
    QStringList brands(const QStringList &names);
    QStringList models(const QStringList &names);

protected:
    void SetUp() override
    {
        StackTest::SetUp();
        if (noStack())
            return;
        m_admin = std::make_unique<testing::StackAdmin>(m_stack);
        m_tenant = m_admin->createTenant(u"names"_s);
        m_client = testing::signedInClient(m_stack, m_tenant.user.email, m_tenant.user.password);
    }

    void add(const QString &table, QJsonObject row) const
    {
        row.insert(u"company_id"_s, m_tenant.companyId);
        m_admin->insert(table, row);
    }

    template<typename Record>
    static QStringList lowerNamesOf(const std::vector<Record> &records)
    {
        QStringList names;
        for (const Record &record : records)
            names.append(record.name.toLower());
        return names;
    }

    [[nodiscard]] CompanyIdSource company() const
    {
        return [id = m_tenant.companyId] { return std::optional(id); };
    }

    std::unique_ptr<testing::StackAdmin> m_admin;
    testing::TestTenant m_tenant;
    std::shared_ptr<supabase::Client> m_client;
};

QStringList ListsByName::customers(const QStringList &names)
{
    for (const QString &name : names)
        add(u"customers"_s, {{"name", name}});
    return lowerNamesOf(testing::runTask(CustomerRepository(m_client, company()).getCustomers(m_tenant.companyId)));
}

QStringList ListsByName::stores(const QStringList &names)
{
    for (const QString &name : names)
        add(u"stores"_s, {{"name", name}, {"address", "Via Po 3"}});
    return lowerNamesOf(testing::runTask(StoreRepository(m_client, company()).fetchAllCompanyStores()));
}

QStringList ListsByName::staff(const QStringList &names)
{
    for (const QString &name : names)
        add(u"staff_members"_s, {{"name", name}, {"system_role", "user"}});
    return lowerNamesOf(testing::runTask(StaffRepository(m_client).getStaffMembers(m_tenant.companyId, std::nullopt)));
}

QStringList ListsByName::providers(const QStringList &names)
{
    for (const QString &name : names)
        add(u"providers"_s, {{"name", name}});
    return lowerNamesOf(testing::runTask(ProviderRepository(m_client, company()).getAllCompanyProviders()));
}

QStringList ListsByName::repairCentres(const QStringList &names)
{
    for (const QString &name : names)
        add(u"providers"_s, {{"name", name}, {"roles", QJsonArray{u"repairCenter"_s}}});
    TicketsShippingRepository centres(m_client, std::make_shared<AttachmentsRepository>(m_client, company()),
                                      company());
    return lowerNamesOf(testing::runTask(centres.fetchRepairCenters()));
}

QStringList ListsByName::brands(const QStringList &names)
{
    for (const QString &name : names)
        add(u"brands"_s, {{"name", name}});
    return lowerNamesOf(testing::runTask(ProductRepository(m_client, company()).getBrands()));
}

QStringList ListsByName::models(const QStringList &names)
{
    QJsonObject brand{{"company_id", m_tenant.companyId}, {"name", "marca"}};
    const QString brandId = m_admin->insert(u"brands"_s, brand).value(u"id"_s).toString();
    for (const QString &name : names)
        m_admin->insert(u"models"_s, {{"brand_id", brandId}, {"name", name}});
    return lowerNamesOf(testing::runTask(ProductRepository(m_client, company()).getModelsByBrand(brandId)));
}

TEST_P(ListsByName, ReadInTheirOrderWhateverTheCase)
{
    const QStringList added{u"Zcliente 0001"_s, u"roma"_s, u"Milano"_s, u"Élite"_s, u"ancona"_s};
    const QStringList read = (this->*GetParam().addAndRead)(added);
    EXPECT_EQ(read, GetParam().expected) << read.join(u", "_s).toStdString();
}

const QStringList kAToZ{u"ancona"_s, u"élite"_s, u"milano"_s, u"roma"_s, u"zcliente 0001"_s};
const QStringList kZToA{u"zcliente 0001"_s, u"roma"_s, u"milano"_s, u"élite"_s, u"ancona"_s};

INSTANTIATE_TEST_SUITE_P(
    Lists, ListsByName,
    ::testing::Values(NameList{"Customers", &ListsByName::customers, kAToZ},
                      // A new shop has its store "Roma" and its owner "Titolare".
                      NameList{"Stores",
                               &ListsByName::stores,
                               {u"zcliente 0001"_s, u"roma"_s, u"roma"_s, u"milano"_s, u"élite"_s, u"ancona"_s}},
                      NameList{"Staff",
                               &ListsByName::staff,
                               {u"ancona"_s, u"élite"_s, u"milano"_s, u"roma"_s, u"titolare"_s, u"zcliente 0001"_s}},
                      NameList{"Providers", &ListsByName::providers, kZToA},
                      NameList{"RepairCentres", &ListsByName::repairCentres, kZToA},
                      NameList{"Brands", &ListsByName::brands, kZToA}, NameList{"Models", &ListsByName::models, kZToA}),
    [](const ::testing::TestParamInfo<NameList> &row) { return std::string(row.param.name); });

// Written capitalised before the program stored names in lower case, a customer the program saves keeps its place.
TEST_F(ListsByName, ACustomerKeepsItsPlaceWhenTheProgramSavesIt)
{
    for (const QString &name : {u"Franco Riva"_s, u"Anna Ferri"_s, u"Zcliente 0001"_s, u"Zcliente 1100"_s})
        add(u"customers"_s, {{"name", name}, {"phone_number", "333 1000006"}});
    CustomerRepository repository(m_client, company());
    const auto read = [&] { return testing::runTask(repository.getCustomers(m_tenant.companyId)); };
    const std::vector<CustomerModel> before = read();
    const QStringList order = lowerNamesOf(before);
    ASSERT_EQ(order, (QStringList{u"anna ferri"_s, u"franco riva"_s, u"zcliente 0001"_s, u"zcliente 1100"_s}));

    // As a ticket writing back its alternative number saves the customer.
    CustomerModel anna = before.front();
    anna.alternativePhoneNumber = u"347 0000000"_s;
    (void)testing::runTask(repository.updateCustomer(anna));
    EXPECT_EQ(m_admin->select(u"customers"_s, u"id"_s, *anna.id).first()[u"name"_s].toString(), u"anna ferri"_s);
    const QStringList after = lowerNamesOf(read());
    EXPECT_EQ(after, order) << after.join(u", "_s).toStdString();
}

} // namespace
} // namespace korvan
