#include "features/master_data/store/data/store_repository.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

TableOptions stores()
{
    TableOptions options;
    options.table = u"stores"_s;
    return options;
}

} // namespace

StoreRepository::StoreRepository(std::shared_ptr<supabase::Client> client) : m_stores(std::move(client), stores()) {}

QCoro::Task<std::vector<StoreModel>> StoreRepository::getStoresByCompanyId(QString companyId)
{
    return m_stores.list(u"Errore recupero negozi: "_s, [companyId](supabase::QueryBuilder query) {
        return query.eq(u"company_id"_s, companyId).eq(u"is_active"_s, true).order(u"name"_s);
    });
}

QCoro::Task<StoreModel> StoreRepository::createStore(StoreModel store)
{
    return m_stores.insert(std::move(store), u"Creazione negozio fallita: "_s);
}

} // namespace korvan
