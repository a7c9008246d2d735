/*
 * Reads and writes providers through four table repositories that share one client. Two of them
 * read the same providers table with different selects, one for the whole company and one narrowed
 * to a store; the others read stores and store links. saveProvider packs provider, store ids and
 * locations into the parameters of a single server procedure call and turns its answer back into a
 * model. Failures are thrown to the caller.
 */
#include "features/master_data/providers/data/provider_repository.h"

#include "core/data/text_filters.h"

#include <QJsonArray>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// No sentence of our own: the failures reach the holders as the backend client raised them.
const QString kBackendText;

TableOptions providerTable(CompanyIdSource companyId, QString select)
{
    return TableOptions{.table = u"providers"_s, .select = std::move(select), .companyId = std::move(companyId)};
}

// A location as the save procedure takes it: the procedure gives it the provider's id and company, so
// a new provider's empty ones are not sent.
QJsonObject locationRow(const ProviderLocationModel &location)
{
    QJsonObject row = writeRecord(location);
    row.remove(u"provider_id"_s);
    row.remove(u"company_id"_s);
    return row;
}

} // namespace

// The embedded provider_locations rows come nested in each provider, under the key that
// ProviderModel's columns map to its locations.
const QString ProviderRepository::kProviderSelect = u"*, provider_locations(*)"_s;
// The inner embed keeps only the providers linked to the store the filter names.
const QString ProviderRepository::kStoreProviderSelect =
    u"*, provider_locations(*), providers_in_stores!inner(store_id)"_s;
const QString ProviderRepository::kStoreChoiceSelect = u"id, name"_s;
const QString ProviderRepository::kStoreLinkSelect = u"store_id"_s;

// The client is copied for the first three members and moved only into the last. Members are
// initialised in the order of their declaration, so m_storeLinks must stay declared last.
ProviderRepository::ProviderRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId)
    : m_providers(client, providerTable(companyId, kProviderSelect)),
      m_storeProviders(client, providerTable(companyId, kStoreProviderSelect)),
      m_stores(client, TableOptions{.table = u"stores"_s, .select = kStoreChoiceSelect, .companyId = companyId}),
      m_storeLinks(std::move(client), TableOptions{.table = u"providers_in_stores"_s, .select = kStoreLinkSelect})
{
}

QCoro::Task<std::vector<ProviderModel>> ProviderRepository::getProvidersByStore(QString storeId)
{
    // The lambda holds its own copy of the store id, so it does not depend on this function's
    // parameter, which is gone once the task has been returned.
    return m_storeProviders.list(kBackendText, [storeId](supabase::QueryBuilder query) {
        return reverseAlphabetical(query.eq(u"providers_in_stores.store_id"_s, storeId));
    });
}

QCoro::Task<std::vector<ProviderModel>> ProviderRepository::getAllCompanyProviders()
{
    return m_providers.list(kBackendText, &reverseAlphabetical);
}

QCoro::Task<ProviderModel> ProviderRepository::saveProvider(ProviderModel provider, QStringList storeIds,
                                                            QList<ProviderLocationModel> locations)
{
    // Replaces whatever company the caller's model carried, so a provider is written under the
    // session's current company.
    provider.companyId = m_providers.currentCompanyId();
    QJsonArray locationRows;
    for (const ProviderLocationModel &location : locations)
        locationRows.append(locationRow(location));
    // An empty selection is sent as an empty array rather than left out, which tells the procedure
    // to leave the provider with no store links.
    const QJsonObject params{{u"provider"_s, writeRecord(provider)},
                             {u"store_ids"_s, QJsonArray::fromStringList(storeIds)},
                             {u"locations"_s, locationRows}};
    const QString function = u"save_provider"_s;
    std::vector<ProviderModel> stored = co_await m_providers.rpc(function, params, kBackendText);
    // Exactly one row is expected. With none, front below would be undefined, and with several
    // there would be no telling which was saved; the exception makes the form's save report a
    // failure.
    if (stored.size() != 1)
        throw AppException(u"Il server non ha restituito il fornitore salvato"_s);
    co_return std::move(stored.front());
}

QCoro::Task<std::vector<StoreChoice>> ProviderRepository::getCompanyStores()
{
    return m_stores.list(kBackendText, &reverseAlphabetical);
}

QCoro::Task<QStringList> ProviderRepository::getProviderStoreIds(QString providerId)
{
    const TableRepository<ProviderStoreLink>::Query ofProvider = [providerId](supabase::QueryBuilder query) {
        return query.eq(u"provider_id"_s, providerId);
    };
    const std::vector<ProviderStoreLink> links = co_await m_storeLinks.list(kBackendText, ofProvider);
    QStringList ids;
    // Only the ids are kept, in the order the rows arrived; a provider without links gives an
    // empty list.
    for (const ProviderStoreLink &link : links)
        ids.append(link.storeId);
    co_return ids;
}

} // namespace korvan
