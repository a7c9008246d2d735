/*
 * Runs the queries on staff members, companies and stores as coroutines and turns the rows into
 * models. Single-row reads go through oneRecord() and oneRow(), the creating methods through
 * insertReturning(). These reads and creations, and the store list, hand their failures to fail(),
 * whereas updateStaffMember() and assignStaffToStore() let the backend's exception reach their
 * caller.
 */
#include "core/data/core_repository.h"

#include "core/data/app_exception.h"
#include "core/logging/log.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Logs the failure under the repository's sentence and raises it again as the program's own error.
[[noreturn]] void fail(const QString &sentence, const std::exception &error)
{
    // For a connection failure this is the user's sentence, and errorText() has already logged the
    // technical text on a line of its own.
    const QString text = errorText(error);
    logLine(sentence + text);
    // The repository's sentence stays in the log; the caller gets the error text alone.
    throw AppException(text);
}

// Built outside the coroutines: GCC mis-compiles braced initializer lists inside them.
QJsonObject staffInStoreRow(const QString &staffMemberId, const QString &storeId)
{
    return QJsonObject{{u"staff_member_id"_s, staffMemberId}, {u"store_id"_s, storeId}};
}

} // namespace

CoreRepository::CoreRepository(std::shared_ptr<supabase::Client> client, CurrentStoreId currentStoreId)
    : m_client(std::move(client)), m_currentStoreId(std::move(currentStoreId))
{
}

// The arguments are taken by value because the coroutine frame must own them:
// getStaffMemberByUserId() and its like return the task without awaiting it, so references to
// their temporaries would dangle.
QCoro::Task<std::optional<QJsonObject>> CoreRepository::oneRow(QString table, QString column, QString value)
{
    // No match is a normal answer here and comes back as none, whereas single() in
    // insertReturning() demands a row.
    const supabase::QueryResult result =
        co_await m_client->from(table).select().eq(column, value).maybeSingle().execute();
    co_return result.row();
}

QCoro::Task<QJsonObject> CoreRepository::insertReturning(QString table, QJsonObject row)
{
    // select() after the insert asks for the stored row, which brings back columns the backend
    // fills in, such as the id that createStaffMember() needs.
    const supabase::QueryResult result = co_await m_client->from(table).insert(row).select().single().execute();
    // An answer without a row becomes an empty object, which leaves it to the model's fromMap() to
    // accept or reject it.
    co_return result.row().value_or(QJsonObject());
}

template<typename Record>
QCoro::Task<std::optional<Record>> CoreRepository::oneRecord(QString table, QString column, QString value,
                                                             QString failureSentence)
{
    try {
        const auto row = co_await oneRow(table, column, value);
        // The conversion sits inside the try as well, so a row the model rejects by throwing is
        // reported like a failed query.
        co_return row ? std::optional(Record::fromMap(*row)) : std::nullopt;
    } catch (const std::exception &error) {
        // fail() never returns, so this path needs no co_return.
        fail(failureSentence, error);
    }
}

QCoro::Task<std::optional<StaffMemberModel>> CoreRepository::getStaffMemberByUserId(QString userId)
{
    return oneRecord<StaffMemberModel>(u"staff_members"_s, u"user_id"_s, userId, u"Errore recupero profilo staff: "_s);
}

// A failed read fails loudly: taking it for "no company" would send an existing staff member to
// onboarding, where a passing network error could make them found a second company.
QCoro::Task<std::optional<CompanyModel>> CoreRepository::getCompanyById(QString companyId)
{
    return oneRecord<CompanyModel>(u"companies"_s, u"id"_s, companyId, u"Errore recupero azienda: "_s);
}

QCoro::Task<std::optional<CompanyModel>> CoreRepository::getCompanyByOwnerId(QString userId)
{
    return oneRecord<CompanyModel>(u"companies"_s, u"user_id"_s, userId, u"Errore recupero azienda: "_s);
}

QCoro::Task<std::vector<StoreModel>> CoreRepository::getStoresByCompanyId(QString companyId)
{
    try {
        // Inactive stores are left out by the query, so a company with only inactive stores gives
        // the same empty list as one with none.
        const supabase::QueryResult result = co_await m_client->from(u"stores"_s)
                                                 .select()
                                                 .eq(u"company_id"_s, companyId)
                                                 .eq(u"is_active"_s, true)
                                                 .order(u"name"_s)
                                                 .execute();
        std::vector<StoreModel> stores;
        for (const QJsonValue row : result.rows())
            stores.push_back(StoreModel::fromMap(row.toObject()));
        co_return stores;
    } catch (const std::exception &error) {
        fail(u"Errore recupero negozi: "_s, error);
    }
}

QCoro::Task<> CoreRepository::updateStaffMember(QString staffMemberId, QJsonObject values)
{
    // The id filter confines the update to one member. An id that matches nothing changes nothing
    // and raises no error, as no row is asked back.
    co_await m_client->from(u"staff_members"_s)
        .update(values)
        .eq(u"id"_s, staffMemberId)
        .execute();
}

QCoro::Task<CompanyModel> CoreRepository::createCompany(CompanyModel company)
{
    try {
        // The result is built from the stored row, not from the argument.
        co_return CompanyModel::fromMap(co_await insertReturning(u"companies"_s, company.toMap()));
    } catch (const std::exception &error) {
        fail(u"Creazione azienda fallita: "_s, error);
    }
}

QCoro::Task<StoreModel> CoreRepository::createStore(StoreModel store)
{
    try {
        co_return StoreModel::fromMap(co_await insertReturning(u"stores"_s, store.toMap()));
    } catch (const std::exception &error) {
        fail(u"Creazione negozio fallita: "_s, error);
    }
}

QCoro::Task<StaffMemberModel> CoreRepository::createStaffMember(StaffMemberModel staffMember)
{
    try {
        // The profile goes in first because the link row needs its id. The current store is asked
        // for after that answer, so it is the one selected at that moment.
        const StaffMemberModel stored =
            StaffMemberModel::fromMap(co_await insertReturning(u"staff_members"_s, staffMember.toMap()));
        const std::optional<QString> storeId = m_currentStoreId();
        if (!storeId)
            throw AppException(u"Nessun negozio corrente a cui collegare il profilo staff"_s);
        // assignStaffToStore() catches nothing itself, so its failure is reported under this
        // method's sentence.
        co_await assignStaffToStore(stored.id.value_or(QString()), *storeId);
        co_return stored;
    } catch (const std::exception &error) {
        fail(u"Creazione profilo staff fallita: "_s, error);
    }
}

QCoro::Task<> CoreRepository::assignStaffToStore(QString staffMemberId, QString storeId)
{
    co_await m_client->from(u"staff_in_stores"_s)
        .insert(staffInStoreRow(staffMemberId, storeId))
        .execute();
}

} // namespace korvan
