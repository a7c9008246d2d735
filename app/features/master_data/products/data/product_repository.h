#pragma once

#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "features/master_data/products/models/brand_model.h"
#include "features/master_data/products/models/model_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace supabase {
class Client;
}

namespace korvan {

// The catalogue: the company's brands and their models. Lists are by name, Z to A, active rows only.
// Models carry no company: which ones a user reaches is the backend's access rule, through their brands.
// Each failure leaves as its fixed Italian sentence (FailureSentence), except the full model list's,
// which is the backend's own error. Virtual so that holder tests can answer by hand.
class ProductRepository : public CoroutineOwner
{
public:
    // The company is asked at every call, so a second sign-in in the same run works on its own brands.
    ProductRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId);
    virtual ~ProductRepository() = default;

    [[nodiscard]] virtual QCoro::Task<std::vector<BrandModel>> getBrands();
    [[nodiscard]] virtual QCoro::Task<std::vector<ModelModel>> getModels();
    [[nodiscard]] virtual QCoro::Task<std::vector<ModelModel>> getModelsByBrand(QString brandId);
    // At most ten active models whose brand-and-model name holds the text, in any case. The text is
    // matched as typed: the backend's wildcards in it stand for themselves.
    [[nodiscard]] virtual QCoro::Task<std::vector<ModelModel>> searchModels(QString query);
    // The stored row: a new brand gets its id, a name is stored trimmed and in lower case.
    [[nodiscard]] virtual QCoro::Task<BrandModel> upsertBrand(BrandModel brand);
    // The stored row, with the brand-and-model name the backend composed.
    [[nodiscard]] virtual QCoro::Task<ModelModel> upsertModel(ModelModel model);
    [[nodiscard]] virtual QCoro::Task<> toggleActiveStatus(QString modelId, bool isActive);

    static constexpr int kSearchLimit = 10;

private:
    TableRepository<BrandModel> m_brands;
    TableRepository<ModelModel> m_models;
};

// The pattern that finds the text anywhere in a name, with the pattern's own wildcards in the text
// escaped: % and _ match themselves; * (which the backend reads as %) matches any one character.
[[nodiscard]] QString containsPattern(const QString &text);

} // namespace korvan
