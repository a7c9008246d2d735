/*
 * Keeps one catalogue state and changes it by copying the current state, editing the copy and
 * emitting it. Loads go through readBrands and takeBrands for brands, and through fillModels for
 * models, where a generation number decides whether an answer still counts. Writes go to the
 * repository first and then reload what they touched, so the lists come from stored rows. The
 * quick creation instead runs as a unit of work that can outlast the holder, and puts the new
 * model into the list itself. Operations that begin with forgetOtherCompany do so before they
 * emit, since it may reset the whole state.
 */
#include "features/master_data/products/blocs/products_cubit.h"

#include "core/blocs/launch.h"
#include "core/blocs/unit_of_work.h"
#include "core/data/app_exception.h"
#include "features/master_data/products/data/product_repository.h"

#include <QPointer>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Hands a quick creation's read of the brands to the holder, which answers the brands it holds then; none once it is
// closed.
using BrandsTaken = std::function<std::optional<std::vector<BrandModel>>(const BrandsRead &)>;

// Turns a failure into text instead of letting it out, so callers need no try block: a missing
// list means that the failure holds the reason. The repository is taken by value, which keeps it
// alive in the coroutine while the read is pending.
QCoro::Task<BrandsRead> readBrands(std::shared_ptr<ProductRepository> repository)
{
    BrandsRead read;
    try {
        read.brands = co_await repository->getBrands();
    } catch (const std::exception &error) {
        read.failure = errorText(error);
    }
    co_return read;
}

// The brands are read within the unit, so that the program, closed while they are read, still waits for the model.
// A refused read does not stop the creation: the holder takes the read as its own load of the brands would, and the
// brand is looked for among those it holds then; among those held at the start once the holder is closed.
QCoro::Task<ModelModel> createUnderBrand(std::shared_ptr<ProductRepository> repository, BrandsTaken take,
                                         std::vector<BrandModel> held, QString brandName, QString modelName,
                                         QString companyId)
{
    const BrandsRead read = co_await readBrands(repository);
    // Three sources in order: the holder's list after it took the read, the list just read when
    // the holder is gone or closed, and the list held at the start when that read failed as well.
    const std::vector<BrandModel> brands = take(read).value_or(read.brands.value_or(std::move(held)));
    // Names are read title-cased, so both sides are lowered before comparing: a typed "ACME" finds
    // a held "Acme" and no second brand is made.
    const QString wanted = brandName.toLower();
    const auto found = std::find_if(brands.begin(), brands.end(),
                                    [&wanted](const BrandModel &brand) { return brand.name.toLower() == wanted; });
    BrandModel brand;
    if (found != brands.end()) {
        brand = *found;
    } else {
        const BrandModel fresh{.name = brandName, .companyId = companyId, .isActive = true};
        // The stored row replaces the fresh one because the model needs the id that only the
        // stored brand has. A failure here leaves the function before any model is written.
        brand = co_await repository->upsertBrand(fresh);
    }
    const ModelModel model{.name = modelName, .brandId = brand.id.value_or(QString()), .isActive = true};
    ModelModel created = co_await repository->upsertModel(model);
    co_return created;
}

} // namespace

ProductsCubit::ProductsCubit(std::shared_ptr<ProductRepository> repository, CompanyIdSource companyId, QObject *parent)
    : Cubit(ProductState{}, parent), m_repository(std::move(repository)), m_companyId(std::move(companyId))
{
}

// A missing source and a session without a company both give an empty text, which
// forgetOtherCompany compares like any other company.
QString ProductsCubit::companyIdNow() const
{
    return m_companyId ? m_companyId().value_or(QString()) : QString();
}

void ProductsCubit::forgetOtherCompany()
{
    const QString company = companyIdNow();
    // The first call only records the company, as nothing was read before it. If A is recorded and
    // the session is now on B, the number goes up, so a model list still on its way for A is
    // dropped by fillModels, and the state starts again from empty.
    if (m_stateCompany && *m_stateCompany != company) {
        ++m_modelsGeneration;
        emitState(ProductState{});
    }
    m_stateCompany = company;
}

// Only the status and the text change, so the lists and the chosen brand survive a failure.
void ProductsCubit::emitFailure(const QString &text)
{
    ProductState next = state();
    next.status = ProductStatus::error;
    next.errorMessage = text;
    emitState(std::move(next));
}

void ProductsCubit::emitStatus(ProductStatus status)
{
    ProductState next = state();
    next.status = status;
    emitState(std::move(next));
}

QCoro::Task<> ProductsCubit::loadBrands()
{
    forgetOtherCompany();
    emitStatus(ProductStatus::loading);
    takeBrands(co_await readBrands(m_repository));
}

void ProductsCubit::takeBrands(const BrandsRead &read)
{
    if (!read.brands) {
        emitFailure(read.failure);
        return;
    }
    ProductState next = state();
    next.status = ProductStatus::success;
    next.brands = *read.brands;
    emitState(std::move(next));
}

// The one path by which a requested model list reaches the state. The request is held by value, so
// what its lambda captured lives until the answer comes. Callers pass false for showLoading when
// they have emitted loading themselves, as selectBrand does, or want none, as searchModels does.
QCoro::Task<> ProductsCubit::fillModels(ModelRequest request, bool showLoading, ModelListKind kind, QString key)
{
    // With searches numbered 4 and 5 under way, the answer to 4 finds the counter at 5 and leaves
    // without touching the state, whichever of them arrives first.
    const quint64 mine = ++m_modelsGeneration;
    if (showLoading)
        emitStatus(ProductStatus::loading);
    // Answer and failure are both held back until the number is checked, so the failure of an
    // outdated request is dropped too.
    std::optional<std::vector<ModelModel>> models;
    QString failure;
    try {
        models = co_await request();
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    // An answer to a list asked before the newest one would show the wrong list.
    if (mine != m_modelsGeneration)
        co_return;
    if (!models) {
        emitFailure(failure);
        co_return;
    }
    // The state is copied after the wait, not before it, so brands or a selection that changed
    // meanwhile are not overwritten with old ones.
    ProductState next = state();
    next.status = ProductStatus::success;
    next.models = std::move(*models);
    next.modelsKind = kind;
    next.modelsKey = std::move(key);
    emitState(std::move(next));
}

QCoro::Task<> ProductsCubit::loadModels()
{
    forgetOtherCompany();
    const std::shared_ptr<ProductRepository> repository = m_repository;
    ModelRequest request = [repository] { return repository->getModels(); };
    co_await fillModels(std::move(request), true, ModelListKind::catalogue, QString());
}

QCoro::Task<> ProductsCubit::selectBrand(BrandModel brand)
{
    // Brand and loading status go out in one emission, so no listener sees the new brand while the
    // status still speaks of the previous list.
    ProductState loading = state();
    loading.status = ProductStatus::loading;
    loading.selectedBrand = brand;
    emitState(std::move(loading));
    const std::shared_ptr<ProductRepository> repository = m_repository;
    const QString brandId = brand.id.value_or(QString());
    ModelRequest request = [repository, brandId] { return repository->getModelsByBrand(brandId); };
    co_await fillModels(std::move(request), false, ModelListKind::brand, brandId);
}

QCoro::Task<> ProductsCubit::saveBrand(QString name, std::optional<QString> id)
{
    const BrandModel brand{.id = std::move(id), .name = std::move(name), .companyId = companyIdNow(), .isActive = true};
    try {
        // The stored row is kept because a new brand has its id only there, and selectBrand asks
        // for the models by that id.
        const BrandModel stored = co_await m_repository->upsertBrand(brand);
        co_await loadBrands();
        // Launched, not awaited: the save ends once the brands are reloaded, without waiting for
        // the models. A failed reload does not raise, so the selection goes ahead then as well.
        launch(selectBrand(stored));
    } catch (const std::exception &error) {
        emitFailure(errorText(error));
    }
}

QCoro::Task<> ProductsCubit::saveModel(QString name, std::optional<QString> id)
{
    if (!state().selectedBrand)
        co_return;
    // Copied before the first wait, so the model is stored under the brand chosen at the time of
    // the call, and that same brand is selected again afterwards.
    const BrandModel brand = *state().selectedBrand;
    const ModelModel model{.id = std::move(id),
                           .name = std::move(name),
                           .nameWithBrand = QString(),
                           .brandId = brand.id.value_or(QString()),
                           .isActive = true};
    try {
        co_await m_repository->upsertModel(model);
        co_await selectBrand(brand);
    } catch (const std::exception &error) {
        emitFailure(errorText(error));
    }
}

QCoro::Task<> ProductsCubit::toggleStatus(QString modelId, bool currentValue)
{
    try {
        // Takes the value now shown and sends its opposite: true switches the model off. As the
        // brand's list holds active rows only, the reload below then leaves that model out.
        co_await m_repository->toggleActiveStatus(modelId, !currentValue);
        if (state().selectedBrand) {
            const BrandModel selected = *state().selectedBrand;
            co_await selectBrand(selected);
        }
    } catch (const std::exception &error) {
        emitFailure(errorText(error));
    }
}

QCoro::Task<> ProductsCubit::searchModels(QString text)
{
    // An empty text never reaches the repository, where it would become the pattern %% and match
    // every name.
    if (text.isEmpty()) {
        // Also drops the answer to any search still on its way.
        ++m_modelsGeneration;
        ProductState next = state();
        next.models.clear();
        next.modelsKind = ModelListKind::search;
        next.modelsKey.clear();
        emitState(std::move(next));
        co_return;
    }
    const std::shared_ptr<ProductRepository> repository = m_repository;
    ModelRequest request = [repository, text] { return repository->searchModels(text); };
    co_await fillModels(std::move(request), false, ModelListKind::search, text);
}

QCoro::Task<> ProductsCubit::refreshCubit()
{
    forgetOtherCompany();
    // Read only after forgetOtherCompany, so a brand chosen under another company is already gone
    // and the brands are loaded instead.
    if (const std::optional<BrandModel> selected = state().selectedBrand) {
        co_await selectBrand(*selected);
        co_return;
    }
    emitStatus(ProductStatus::initial);
    co_await loadBrands();
}

QCoro::Task<std::optional<ModelModel>> ProductsCubit::quickCreateProduct(QString brandName, QString modelName)
{
    forgetOtherCompany();
    emitStatus(ProductStatus::loading);
    // The unit of work may finish after this object is destroyed, so the callback holds a guarded
    // pointer, which turns null, and answers with no list then.
    const QPointer<ProductsCubit> holder(this);
    BrandsTaken take = [holder](const BrandsRead &read) -> std::optional<std::vector<BrandModel>> {
        if (!holder || holder->isClosed())
            return std::nullopt;
        holder->takeBrands(read);
        return holder->state().brands;
    };
    try {
        // The brands held and the company are taken now, at the start, and travel with the unit,
        // which therefore needs nothing more from this object except through the callback.
        ModelModel created = co_await unitOfWork(&createUnderBrand, m_repository, std::move(take), state().brands,
                                                 std::move(brandName), std::move(modelName), companyIdNow());
        // The new model heads the list; an answer to an older list request would push it out again.
        ++m_modelsGeneration;
        ProductState next = state();
        next.models.insert(next.models.begin(), created);
        emitState(std::move(next));
        co_return std::optional<ModelModel>(std::move(created));
    } catch (const std::exception &error) {
        ProductState next = state();
        next.errorMessage = u"Errore creazione rapida: "_s + errorText(error);
        emitState(std::move(next));
    }
    co_return std::nullopt;
}

} // namespace korvan
