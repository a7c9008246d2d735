/*
 * Stands in for the product repository with in-memory lists, so code that uses the catalogue can
 * be tested without a backend. Each override first logs itself in a shared call list, then throws
 * if a failure is set, then answers from the brand and model lists; held searches and held model
 * saves wait for an answer from the test instead. Saves go back into the same lists, so a later
 * read sees them. A helper drives the event loop until a coroutine ends, and printers make failed
 * comparisons readable.
 */
#pragma once

#include "core/data/repository_failure.h"
#include "features/master_data/products/data/product_repository.h"
#include "pending_answer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>

#include <ostream>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace korvan::testing {

// Runs a holder's operation until it has ended, answers arriving through the event loop meanwhile.
inline void runToEnd(QCoro::Task<> task)
{
    // Set only when the operation ends normally. One that throws leaves it false, so the caller
    // sees the timeout error below and not the operation's own exception.
    bool done = false;
    // The task and the flag are passed as parameters, not captured, so the coroutine frame holds
    // the task itself for as long as it is suspended.
    auto wrapper = [](QCoro::Task<> inner, bool &ended) -> QCoro::Task<> {
        co_await std::move(inner);
        ended = true;
    };
    auto running = wrapper(std::move(task), done);
    const QDeadlineTimer deadline(1000);
    // The flag is tested before any event is processed, so an operation that ended without
    // suspending returns without turning the loop. Each turn is capped at 10 ms to keep the
    // deadline checked.
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!done)
        throw std::runtime_error("the operation did not end within a second");
}

// A catalogue kept in memory in place of the backend: brands and models by hand, every call recorded,
// a failure on demand and, when asked, searches answered by hand in any order.
class FakeCatalogue final : public ProductRepository
{
public:
    // The base gets no client: the overrides below answer from memory and do not use one.
    FakeCatalogue() : ProductRepository(nullptr, {}) {}

    std::vector<BrandModel> brands;
    std::vector<ModelModel> models;
    // Every call fails with this sentence while it is set.
    std::optional<QString> failure;
    // A held search takes its answer from the queue below, not from the models list.
    bool holdSearches = false;
    PendingAnswers<std::vector<ModelModel>> searches;
    // When set, model saves wait for an answer given by hand (the stored model is the one answered).
    bool holdModelSaves = false;
    PendingAnswers<ModelModel> modelSaves;
    // One entry per call, the method name followed by its main argument, such as "searchModels
    // abc". It is written before the failure check, so refused calls show up here too.
    QStringList calls;
    // Records exactly as the caller sent them, before an id is given, and only from saves that
    // passed the failure check.
    std::vector<BrandModel> savedBrands;
    std::vector<ModelModel> savedModels;

    // The reference lets a test adjust the record just added. It points into the vector, so the
    // next brand added may invalidate it.
    BrandModel &addBrand(const QString &id, const QString &name)
    {
        return brands.emplace_back(
            BrandModel{.id = id, .name = name, .companyId = QStringLiteral("c1"), .isActive = true});
    }
    // The brand must be added first, because its name is looked up now: brand "Acme" and model "X"
    // give "Acme X", while an unknown brand gives " X". The returned reference may be invalidated
    // by the next model added.
    ModelModel &addModel(const QString &id, const QString &brandId, const QString &name)
    {
        return models.emplace_back(
            ModelModel{.id = id, .name = name, .nameWithBrand = brandName(brandId) + u' ' + name, .brandId = brandId});
    }

    QCoro::Task<std::vector<BrandModel>> getBrands() override
    {
        calls << QStringLiteral("getBrands");
        failIfAsked();
        // Inactive brands are included, unlike the model reads, which filter them out.
        co_return std::vector<BrandModel>(brands);
    }
    QCoro::Task<std::vector<ModelModel>> getModels() override
    {
        calls << QStringLiteral("getModels");
        failIfAsked();
        co_return active([](const ModelModel &) { return true; });
    }
    QCoro::Task<std::vector<ModelModel>> getModelsByBrand(QString brandId) override
    {
        calls << QStringLiteral("getModelsByBrand ") + brandId;
        failIfAsked();
        co_return active([brandId](const ModelModel &model) { return model.brandId == brandId; });
    }
    QCoro::Task<std::vector<ModelModel>> searchModels(QString query) override
    {
        calls << QStringLiteral("searchModels ") + query;
        // Comes before the failure check, so a held search ignores a set failure and ends as the
        // test answers it.
        if (holdSearches)
            co_return co_await searches.next();
        failIfAsked();
        std::vector<ModelModel> found = active(
            [query](const ModelModel &model) { return model.nameWithBrand.contains(query, Qt::CaseInsensitive); });
        // Cuts the result to the limit of the repository. The minimum matters: resizing a shorter
        // list up to the limit would pad it with empty models.
        found.resize(std::min<std::size_t>(found.size(), kSearchLimit));
        co_return found;
    }
    QCoro::Task<BrandModel> upsertBrand(BrandModel brand) override
    {
        calls << QStringLiteral("upsertBrand ") + brand.name;
        failIfAsked();
        savedBrands.push_back(brand);
        co_return stored(brands, std::move(brand), u'b');
    }
    QCoro::Task<ModelModel> upsertModel(ModelModel model) override
    {
        calls << QStringLiteral("upsertModel ") + model.name;
        failIfAsked();
        savedModels.push_back(model);
        // A held save leaves the models list untouched, so later reads do not show it unless the
        // test adds it.
        if (holdModelSaves)
            co_return co_await modelSaves.next();
        // Rebuilt from the brand list whatever the caller sent, so a save that moves a model to
        // another brand also changes its full name.
        model.nameWithBrand = brandName(model.brandId) + u' ' + model.name;
        co_return stored(models, std::move(model), u'm');
    }
    QCoro::Task<> toggleActiveStatus(QString modelId, bool isActive) override
    {
        const QString value = isActive ? QStringLiteral("true") : QStringLiteral("false");
        calls << QStringLiteral("toggleActiveStatus %1 %2").arg(modelId, value);
        failIfAsked();
        // An id that matches no model changes nothing and raises no error.
        for (ModelModel &model : models)
            if (model.id == modelId)
                model.isActive = isActive;
        co_return;
    }

private:
    // Puts the record in the list as the backend would: a new one with an id of its own, a known one in place.
    template<typename Record>
    static Record stored(std::vector<Record> &list, Record record, QChar prefix)
    {
        // The number follows the length of the list: with two brands stored, the next new one
        // becomes "b3".
        if (!record.id)
            record.id = prefix + QString::number(list.size() + 1);
        // A match is overwritten where it stands, which keeps the order of the list. A record that
        // came with an id not in the list is appended under that id.
        const auto found =
            std::find_if(list.begin(), list.end(), [&record](const Record &known) { return known.id == record.id; });
        if (found == list.end())
            list.push_back(record);
        else
            *found = record;
        return record;
    }

    // Called inside the coroutines, so the exception reaches the caller when it awaits the task,
    // as a failed request would.
    void failIfAsked() const
    {
        if (failure)
            throw FailureSentence(*failure);
    }
    [[nodiscard]] QString brandName(const QString &brandId) const
    {
        for (const BrandModel &brand : brands)
            if (brand.id == brandId)
                return brand.name;
        return {};
    }
    // Copies the active models the predicate accepts, in list order. Inactive ones are dropped
    // before the predicate is asked.
    template<typename Keep>
    [[nodiscard]] std::vector<ModelModel> active(Keep keep) const
    {
        std::vector<ModelModel> found;
        for (const ModelModel &model : models)
            if (model.isActive && keep(model))
                found.push_back(model);
        return found;
    }
};

} // namespace korvan::testing

namespace korvan {

// Readable failures of the catalogue records.
inline void PrintTo(const BrandModel &brand, std::ostream *out)
{
    *out << "Brand{" << brand.id.value_or(QStringLiteral("-")).toStdString() << ", \"" << brand.name.toStdString()
         << "\", " << brand.companyId.toStdString() << ", " << brand.isActive << ", "
         << (brand.createdAt ? brand.createdAt->toString(Qt::ISODate).toStdString() : "-") << "}";
}

// GoogleTest finds this overload by argument-dependent lookup, hence its place outside the testing
// namespace. An absent id or date prints as "-".
inline void PrintTo(const ModelModel &model, std::ostream *out)
{
    *out << "Model{" << model.id.value_or(QStringLiteral("-")).toStdString() << ", \"" << model.name.toStdString()
         << "\", \"" << model.nameWithBrand.toStdString() << "\", " << model.brandId.toStdString() << ", "
         << model.isActive << ", " << (model.createdAt ? model.createdAt->toString(Qt::ISODate).toStdString() : "-")
         << "}";
}

} // namespace korvan
