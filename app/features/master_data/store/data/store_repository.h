#pragma once

#include "core/data/table_repository.h"
#include "features/master_data/store/models/store_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace supabase { class Client; }

namespace korvan {

// The stores table. So far what the session load and onboarding need of it.
class StoreRepository final
{
public:
    explicit StoreRepository(std::shared_ptr<supabase::Client> client);

    // The company's active stores by name.
    [[nodiscard]] QCoro::Task<std::vector<StoreModel>> getStoresByCompanyId(QString companyId);
    [[nodiscard]] QCoro::Task<StoreModel> createStore(StoreModel store);

private:
    TableRepository<StoreModel> m_stores;
};

} // namespace korvan
