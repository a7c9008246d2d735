/*
 * Runs TableRepository against a real backend to pin down what its callers rely on: which
 * company's rows it touches, what its reads, writes and procedures hand back, how failures are
 * raised and logged, and how a watched table follows changes. The fixture's repository asks for
 * the company through a function, so one object serves successive sign-ins. runTask drives a
 * repository's coroutine to its end and gives its result or throws its failure. Changes that come
 * from outside the session are written through the admin instead.
 */
#include "core/data/app_exception.h"
#include "core/data/table_repository.h"
#include "features/master_data/store/models/store_model.h"

#include "stack_testing.h"

#include <supabase/auth.h>
#include <supabase/client.h>
#include <supabase/realtime.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <new>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kPassword = u"korvan-test-1"_s;
// The sentence is passed with the call and goes before the backend's text in the log, while the
// raised exception carries the backend's text without it; the final space separates the two.
const QString kReadFailure = u"Errore recupero negozi: "_s;
const QString kWriteFailure = u"Salvataggio negozio fallito: "_s;

// A row of the test table the procedures below work on; its id is a number, read but never written.
struct Parent
{
    // Has no value until the row is stored, as the tests insert records without it and find it
    // filled in afterwards.
    std::optional<double> number;
    QString name;
    std::optional<double> rank;

    static const Columns<Parent> &columns()
    {
        // A function-local static is built once, at the first call, and shared by later ones. Each
        // entry pairs a column name with a member; the names may differ, as id and number do.
        static const Columns<Parent> list{column::readOnly(column::optionalReal(u"id"_s, &Parent::number)),
                                          column::requiredText(u"name"_s, &Parent::name),
                                          column::optionalReal(u"rank"_s, &Parent::rank)};
        return list;
    }
    bool operator==(const Parent &) const = default;
};

// A published table of company rows, for the change stream.
struct Item
{
    std::optional<QString> id;
    QString label;

    static const Columns<Item> &columns()
    {
        static const Columns<Item> list{column::id(&Item::id), column::text(u"label"_s, &Item::label)};
        return list;
    }
    bool operator==(const Item &) const = default;
};

// The stores table through one repository whose company follows whoever is signed in at the moment.
class TableRepositoryOnStack : public testing::TenantSwitchingTest
{
protected:
    using Owner = testing::TestTenant;

    void SetUp() override
    {
        TenantSwitchingTest::SetUp();
        if (noStack())
            return;
        TableOptions options;
        options.table = u"stores"_s;
        options.companyId = companyId();
        // Made before anybody signs in: the company is asked for when a request is made, so the
        // tests may sign in afterwards and even change user.
        m_stores = std::make_unique<TableRepository<StoreModel>>(m_client, options);
    }

    // Each call makes a separate tenant with one store of its own, which the lists and counts in
    // the tests include.
    [[nodiscard]] Owner makeOwner() const { return m_admin->createTenant(u"tables"_s); }

    QString addStore(const Owner &owner, const QString &name)
    {
        return addRow(u"stores"_s,
                      QJsonObject{{"company_id", owner.companyId}, {"name", name}, {"address", "Via Po 1"}});
    }

    static StoreModel store(const QString &name, const QString &companyId)
    {
        StoreModel s;
        s.name = name;
        s.companyId = companyId;
        s.address = u"Via Nuova 2"_s;
        return s;
    }

    static QStringList ids(const std::vector<StoreModel> &stores)
    {
        QStringList list;
        for (const StoreModel &s : stores)
            list.append(s.id.value_or(QString()));
        return list;
    }

    std::unique_ptr<TableRepository<StoreModel>> m_stores;
};

TEST_F(TableRepositoryOnStack, ASecondSignInReadsAndWritesOnlyItsOwnCompany)
{
    const Owner first = makeOwner();
    const Owner second = makeOwner();

    signIn(first);
    EXPECT_EQ(ids(testing::runTask(m_stores->list(kReadFailure))), QStringList{first.storeId});

    signIn(second);
    EXPECT_EQ(ids(testing::runTask(m_stores->list(kReadFailure))), QStringList{second.storeId});
    // A record still naming the first company is written into the company of the session.
    const StoreModel stored = testing::runTask(m_stores->insert(store(u"Nuovo"_s, first.companyId), kWriteFailure));
    EXPECT_EQ(stored.companyId, second.companyId);
    ASSERT_TRUE(stored.id.has_value());
    EXPECT_EQ(m_admin->select(u"stores"_s, u"company_id"_s, first.companyId).size(), 1);
}

TEST_F(TableRepositoryOnStack, EveryOperationRoundTripsThroughTheTable)
{
    const Owner owner = makeOwner();
    signIn(owner);

    const StoreModel inserted = testing::runTask(m_stores->insert(store(u"Centro"_s, owner.companyId), kWriteFailure));
    const QString id = inserted.id.value_or(QString());
    // insert hands back the row as stored, so reading it by id has to give an equal record.
    EXPECT_EQ(testing::runTask(m_stores->byId(id, kReadFailure)), inserted);

    StoreModel renamed = inserted;
    renamed.name = u"Centro Storico"_s;
    EXPECT_EQ(testing::runTask(m_stores->upsert(renamed, kWriteFailure)), renamed);

    const auto found = testing::runTask(m_stores->maybeOne(
        kReadFailure, [](supabase::QueryBuilder query) { return query.eq(u"name"_s, u"Centro Storico"_s); }));
    EXPECT_EQ(found, renamed);
    EXPECT_EQ(
        testing::runTask(m_stores->list(kReadFailure,
                                        [](supabase::QueryBuilder query) { return query.eq(u"name"_s, u"Altrove"_s); }))
            .size(),
        0u);

    testing::runTask(m_stores->remove(id, kWriteFailure));
    // A row that is not there gives an empty optional, not an exception.
    EXPECT_EQ(testing::runTask(m_stores->byId(id, kReadFailure)), std::nullopt);
}

TEST_F(TableRepositoryOnStack, AnUpdateSendsOnlyTheChangedColumns)
{
    const Owner owner = makeOwner();
    const QString id = addStore(owner, u"Centro"_s);
    signIn(owner);
    const StoreModel before = testing::runTask(m_stores->byId(id, kReadFailure)).value();

    // Another user changes the city meanwhile; renaming here must not write the old city back.
    m_admin->update(u"stores"_s, id, QJsonObject{{"city", "Torino"}});
    // Both copies carry the city as first read; as they differ in the name alone, that is the one
    // column sent.
    testing::runTask(m_stores->updateChanged(before, copyWith(before, &StoreModel::name, u"Nord"_s), kWriteFailure));
    const StoreModel after = testing::runTask(m_stores->byId(id, kReadFailure)).value();
    EXPECT_EQ(after.name, "Nord");
    EXPECT_EQ(after.city, "Torino");
}

// A screen may start a read and go, and its repository with it, before the answer comes: the answer must
// still be read with the repository's completion, never through the repository's memory.
TEST_F(TableRepositoryOnStack, AnAnswerThatComesAfterTheRepositoryIsGoneIsReadAsAsked)
{
    const Owner owner = makeOwner();
    addStore(owner, u"Centro"_s);
    signIn(owner);
    TableOptions options;
    options.table = u"stores"_s;
    options.companyId = companyId();
    // Shared, so the counter can still be raised by the completion after the repository is
    // destroyed.
    const auto completed = std::make_shared<int>(0);
    using Stores = TableRepository<StoreModel>;
    // The repository is built in storage that belongs to the test, so its bytes can still be
    // overwritten after the destructor has run; with a deleted heap object that would touch freed
    // memory. alignas gives the byte array the alignment that placement new needs.
    alignas(Stores) std::array<std::byte, sizeof(Stores)> place{};
    auto *stores = new (place.data()) Stores(m_client, options, [completed](StoreModel &) { ++*completed; });
    // A QCoro task starts at once, so the request is under way before the repository goes; its
    // result is awaited further down.
    QCoro::Task<std::vector<StoreModel>> answer = stores->list(kReadFailure);
    stores->~Stores();
    place.fill(std::byte{0}); // as the allocator may reuse it

    const std::vector<StoreModel> read = testing::runTask(std::move(answer));
    EXPECT_TRUE(std::ranges::any_of(read, [](const StoreModel &s) { return s.name == u"Centro"_s; }));
    // The completion runs once for each record: the tenant's first store and Centro give 2.
    EXPECT_EQ(*completed, int(read.size()));
}

TEST_F(TableRepositoryOnStack, AFailureIsLoggedUnderItsSentenceAndRaisedWithTheBackendText)
{
    const Owner owner = makeOwner();
    signIn(owner);
    StoreModel duplicate = store(u"Doppio"_s, owner.companyId);
    // Taking the id of the row just stored makes the next insert collide with it.
    duplicate.id = testing::runTask(m_stores->insert(duplicate, kWriteFailure)).id;

    ::testing::internal::CaptureStderr();
    // Capture starts after the first insert, so the log holds what the second one wrote. It must
    // be ended on either path: the catch block reads it and returns, the last line serves the case
    // without an exception.
    try {
        (void)testing::runTask(m_stores->insert(duplicate, kWriteFailure));
        ADD_FAILURE() << "a second row with the same id was accepted";
    } catch (const AppException &error) {
        EXPECT_FALSE(error.message().isEmpty());
        EXPECT_FALSE(error.message().startsWith(u"Exception: "_s)) << error.message().toStdString();
        const QString log = QString::fromStdString(::testing::internal::GetCapturedStderr());
        EXPECT_TRUE(log.contains(kWriteFailure + error.message())) << log.toStdString();
        return;
    }
    (void)::testing::internal::GetCapturedStderr();
}

TEST_F(TableRepositoryOnStack, WithoutACompanyInTheSessionNothingIsAsked)
{
    const Owner owner = makeOwner();
    signIn(owner);
    // The user stays signed in and only the company is taken away, so the refusal comes from the
    // missing company and not from the sign-in.
    m_sessionCompany.reset();
    try {
        (void)testing::runTask(m_stores->list(kReadFailure));
        ADD_FAILURE() << "a list without a company";
    } catch (const AppException &error) {
        EXPECT_EQ(error.message(), u"Nessuna azienda nella sessione"_s);
    }
}

TEST_F(TableRepositoryOnStack, ProceduresHandBackOneRecordOrAListAndTheirRefusalInTheBackendWords)
{
    const Owner owner = makeOwner();
    signIn(owner);
    TableOptions options;
    options.table = u"rest_test_parents"_s;
    const TableRepository<Parent> parents(m_client, options);
    const Parent low = testing::runTask(parents.insert(Parent{std::nullopt, u"basso"_s, 1.0}, kWriteFailure));
    const Parent high = testing::runTask(parents.insert(Parent{std::nullopt, u"alto"_s, 9.0}, kWriteFailure));
    ASSERT_TRUE(low.number.has_value());

    // The minimum of 5 drops basso with rank 1 and keeps alto with rank 9.
    EXPECT_EQ(testing::runTask(parents.rpc(u"rest_test_ranked"_s, QJsonObject{{"min_rank", 5}}, kReadFailure)),
              std::vector<Parent>{high});
    const std::vector<Parent> renamed = testing::runTask(parents.rpc(
        u"rest_test_rename"_s, QJsonObject{{"parent_id", *low.number}, {"new_name", "medio"}}, kWriteFailure));
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed.front().name, "medio");

    // The procedure fails with the message it was given, and that text must arrive unchanged,
    // without the write sentence before it.
    try {
        (void)testing::runTask(parents.rpc(u"rest_test_fail"_s, QJsonObject{{"message", "rifiutato"}}, kWriteFailure));
        ADD_FAILURE() << "a failing procedure succeeded";
    } catch (const AppException &error) {
        EXPECT_EQ(error.message(), u"rifiutato"_s);
    }
}

TEST_F(TableRepositoryOnStack, TheChangeStreamFollowsTheSessionCompanysRows)
{
    const Owner other = makeOwner();
    const Owner owner = makeOwner();
    TableOptions options;
    options.table = u"test_company_items"_s;
    options.companyId = [this] { return m_sessionCompany; };
    const TableRepository<Item> items(m_client, options);

    // The other company's row exists before the stream is opened, so the first read would show
    // altrui if it were not held to the session's company.
    signIn(other);
    (void)testing::runTask(items.insert(Item{std::nullopt, u"altrui"_s}, kWriteFailure));
    signIn(owner);
    (void)testing::runTask(items.insert(Item{std::nullopt, u"primo"_s}, kWriteFailure));

    QObject parent;
    supabase::TableStream *stream = items.watch(&parent);
    const auto labels = [stream] {
        QStringList list;
        for (const QJsonValue row : stream->rows())
            list.append(row.toObject().value("label").toString());
        // Sorted so that the comparison does not depend on the order in which rows arrive.
        list.sort();
        return list;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return labels() == QStringList{u"primo"_s}; }))
        << labels().join(',').toStdString();
    // A change made before the channel has joined is not announced to it.
    ASSERT_TRUE(testing::waitUntil([this] {
        const auto channels = m_client->realtime().channels();
        return !channels.isEmpty() && channels.first()->status() == supabase::ChannelStatus::subscribed;
    }));
    (void)testing::runTask(items.insert(Item{std::nullopt, u"secondo"_s}, kWriteFailure));
    EXPECT_TRUE(testing::waitUntil([&] {
        return labels() == (QStringList{u"primo"_s, u"secondo"_s});
    })) << labels().join(',').toStdString();
}

} // namespace
} // namespace korvan
