/*
 * Reads and writes the stores table through two table repositories. One is plain and serves the
 * session load, which passes its company itself; the other carries a company source and a select
 * that embeds providers and staff. Links are not written with the store's row: they go through
 * backend functions that take whole lists of ids. Failures are raised again behind an Italian
 * sentence naming the operation, except a refusal of a save by the backend, which passes through
 * unchanged.
 */
#include "features/master_data/store/data/store_repository.h"

#include "core/data/app_exception.h"
#include "core/data/repository_failure.h"
#include "core/data/text_filters.h"
#include "core/logging/log.h"

#include <supabase/exceptions.h>

#include <QJsonArray>
#include <QJsonObject>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSyncFailure = u"Errore durante la sincronizzazione provider: "_s;

TableOptions stores()
{
    TableOptions options;
    options.table = u"stores"_s;
    return options;
}

TableOptions companyStores(CompanyIdSource companyId)
{
    TableOptions options = stores();
    options.select = StoreRepository::kCompanyStoreSelect;
    options.companyId = std::move(companyId);
    return options;
}

// A list left out adds no key at all, while an empty list is sent as an empty array. Providers
// given as an empty list and no staff list yield store_id and an empty provider_ids, without
// staff_member_ids: that is how "no providers" differs from "leave the staff alone".
QJsonObject linkParams(const QString &storeId, const std::optional<QStringList> &providerIds,
                       const std::optional<QStringList> &staffMemberIds)
{
    QJsonObject params{{u"store_id"_s, storeId}};
    if (providerIds)
        params.insert(u"provider_ids"_s, QJsonArray::fromStringList(*providerIds));
    if (staffMemberIds)
        params.insert(u"staff_member_ids"_s, QJsonArray::fromStringList(*staffMemberIds));
    return params;
}

} // namespace

// The names before the colons are aliases that StoreModel::columns() reads back, so a change here
// needs the same change there. Each link row wraps its record: a store with one provider arrives
// with associated_providers holding one object, whose "provider" field is the provider's row.
const QString StoreRepository::kCompanyStoreSelect =
    u"*, associated_providers:providers_in_stores(provider:providers(*)), "
    u"associated_staff:staff_in_stores(staff_member:staff_members(*))"_s;

// The client is copied for the first member and moved into the second. This relies on m_stores
// being declared before m_companyStores, since members are initialised in the order of
// declaration.
StoreRepository::StoreRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId)
    : m_stores(client, stores()), m_companyStores(std::move(client), companyStores(std::move(companyId)))
{
}

QCoro::Task<std::vector<StoreModel>> StoreRepository::getStoresByCompanyId(QString companyId)
{
    // The id is captured by value: this function is no coroutine and its parameter is gone once
    // the task is returned.
    return m_stores.list(u"Errore recupero negozi: "_s, [companyId](supabase::QueryBuilder query) {
        return reverseAlphabetical(query.eq(u"company_id"_s, companyId).eq(u"is_active"_s, true));
    });
}

QCoro::Task<StoreModel> StoreRepository::createStore(StoreModel store)
{
    return m_stores.insert(std::move(store), u"Creazione negozio fallita: "_s);
}

QCoro::Task<std::vector<StoreModel>> StoreRepository::fetchAllCompanyStores()
{
    try {
        // Awaited inside the try, because returning the task itself would let its exception pass
        // by this handler. The prefix is left empty since the handler below adds the sentence.
        co_return co_await m_companyStores.list(QString(), &reverseAlphabetical);
    } catch (const std::exception &error) {
        raiseFailureWithCause(u"Errore nel recupero dei negozi: "_s, error);
    }
}

// A lost connection and any other unexpected error are raised with the "unexpected" sentence in
// front. A refusal by the backend is logged with that sentence but rethrown as it came, so the
// caller shows the backend's own words.
QCoro::Task<StoreModel> StoreRepository::saveStore(StoreModel store)
{
    const QString unexpected = u"Errore imprevisto durante il salvataggio del negozio: "_s;
    try {
        co_return co_await m_companyStores.upsert(std::move(store), QString());
    } catch (const supabase::PostgrestException &error) {
        // The backend's refusal (a provider gone, a rule broken) is written for the user as it stands.
        if (isConnectionFailure(error))
            raiseFailureWithCause(unexpected, error);
        logLine(unexpected + error.message());
        throw;
    } catch (const std::exception &error) {
        raiseFailureWithCause(unexpected, error);
    }
}

QCoro::Task<> StoreRepository::syncStoreProviders(QString storeId, QStringList providerIds)
{
    // Without a staff list the parameters hold the store and its providers only.
    co_await syncLinks(u"sync_store_providers"_s, linkParams(storeId, providerIds, std::nullopt));
}

QCoro::Task<> StoreRepository::syncStoreLinks(QString storeId, std::optional<QStringList> providerIds,
                                              std::optional<QStringList> staffMemberIds)
{
    co_await syncLinks(u"sync_store_links"_s, linkParams(storeId, providerIds, staffMemberIds));
}

// Both link functions fail through here, so they share one sentence whichever list was refused.
QCoro::Task<> StoreRepository::syncLinks(QString function, QJsonObject params)
{
    try {
        co_await m_companyStores.rpc(function, params, QString());
    } catch (const std::exception &error) {
        raiseFailureWithCause(kSyncFailure, error);
    }
}

SessionStoreLoads sessionLoadsOf(std::shared_ptr<StoreRepository> stores)
{
    // The closure holds the shared pointer, so the repository lives at least as long as the loads
    // handed to the session.
    return {.byCompany = [stores](QString companyId) { return stores->getStoresByCompanyId(std::move(companyId)); }};
}

} // namespace korvan
