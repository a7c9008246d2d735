#pragma once

#include "core/blocs/cubit.h"
#include "core/data/table_repository.h"
#include "features/master_data/products/blocs/product_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace korvan {

class ProductRepository;

// A read of the brands: the list, or the failure's text.
struct BrandsRead
{
    std::optional<std::vector<BrandModel>> brands;
    QString failure;
};

// The one holder of the catalogue for the whole program: the products screen, every model picker and
// the routes of the forms that pick a model act on the same state. No operation raises: a failure
// becomes the error state with its text.
//
// Every request that fills the model list (all models, a brand's, a search) takes a number, and only
// the newest one's answer is shown: typing fast in a picker never ends on the answer to an older text.
// A change of the session's company empties the state, so another company's catalogue never shows.
class ProductsCubit final : public Cubit<ProductState>
{
    Q_OBJECT
public:
    ProductsCubit(std::shared_ptr<ProductRepository> repository, CompanyIdSource companyId, QObject *parent = nullptr);

    QCoro::Task<> loadBrands();
    QCoro::Task<> loadModels();
    // The old model list stays in the state while the brand's models load; the products screen shows it only
    // when it is that brand's, so a reload after an edit does not flash and another list never shows.
    QCoro::Task<> selectBrand(BrandModel brand);
    // Stores the brand (new without an id), reloads the brands and goes on to select the stored one.
    QCoro::Task<> saveBrand(QString name, std::optional<QString> id);
    // Stores the model under the selected brand and reloads its models; nothing without a selected brand.
    QCoro::Task<> saveModel(QString name, std::optional<QString> id);
    QCoro::Task<> toggleStatus(QString modelId, bool currentValue);
    // An empty text empties the model list at once.
    QCoro::Task<> searchModels(QString text);
    // What a showing of the products screen asks: the brands, or the selected brand's models.
    QCoro::Task<> refreshCubit();
    // Reads the brands as loadBrands does, a refused read going on with the brands held; finds the brand by name in
    // any case (creating it when there is none), stores the model under it and puts it at the head of the model
    // list. None when a write fails, with the failure in the state.
    QCoro::Task<std::optional<ModelModel>> quickCreateProduct(QString brandName, QString modelName);

private:
    [[nodiscard]] QString companyIdNow() const;
    // Empties the state when the session's company is no longer the one the state was read for.
    void forgetOtherCompany();
    void emitFailure(const QString &text);
    void emitStatus(ProductStatus status);
    // The state a load of the brands ends in: the brands read, or the failure over the brands held.
    void takeBrands(const BrandsRead &read);
    using ModelRequest = std::function<QCoro::Task<std::vector<ModelModel>>()>;
    QCoro::Task<> fillModels(ModelRequest request, bool showLoading, ModelListKind kind, QString key);

    std::shared_ptr<ProductRepository> m_repository;
    CompanyIdSource m_companyId;
    std::optional<QString> m_stateCompany;
    quint64 m_modelsGeneration = 0;
};

} // namespace korvan
