/*
 * Reads and writes the brands and models tables through two table repositories and gives failures
 * a sentence for the user. A list method builds a query shape, a callable that adds filters, order
 * or a limit, and passes it to list(). Failures are caught around the awaited call and raised
 * again with raiseFailureSentence; getModels alone lets them through. The shapes capture their
 * values by copy, so they do not depend on the caller's arguments.
 */
#include "features/master_data/products/data/product_repository.h"

#include "core/data/app_exception.h"
#include "core/data/repository_failure.h"
#include "core/data/text_filters.h"

#include <supabase/client.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kIsActive = u"is_active"_s;

TableOptions brandsTable(CompanyIdSource companyId)
{
    TableOptions options;
    options.table = u"brands"_s;
    options.companyId = std::move(companyId);
    return options;
}

TableOptions modelsTable()
{
    TableOptions options;
    options.table = u"models"_s;
    return options;
}

// The filter and order shared by the brands, all the models and one brand's models. The search
// does not use it and sets its own filter and limit.
supabase::QueryBuilder activeByName(supabase::QueryBuilder query)
{
    return reverseAlphabetical(query.eq(kIsActive, true));
}

} // namespace

// Puts a backslash before each backslash, % and _, then wraps the result in % so that it may stand
// anywhere in the name. For example, 50%_a* becomes %50\%\_a_% and an empty text becomes %%.
QString containsPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // The backslash is in the list so that a typed one does not escape the character after it.
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        // The backend turns every * into %, escaped or not; one any-character is the nearest it allows.
        escaped += c == u'*' ? u'_' : c;
    }
    return u'%' + escaped + u'%';
}

// The client is copied into the brands' repository and moved only into the models' one. That
// relies on m_brands being declared before m_models, as members are initialised in the order of
// their declaration.
ProductRepository::ProductRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId)
    : m_brands(client, brandsTable(std::move(companyId))), m_models(std::move(client), modelsTable())
{
}

QCoro::Task<std::vector<BrandModel>> ProductRepository::getBrands()
{
    // Shapes are built outside the co_await: GCC mis-destroys callable temporaries inside one.
    const TableRepository<BrandModel>::Query shape = activeByName;
    try {
        // The task is awaited inside the try block; handed back unawaited, it would fail after
        // this function had left the block, and the catch would never see it.
        co_return co_await m_brands.list(QString(), shape);
    } catch (const std::exception &error) {
        raiseFailureSentence(u"Errore nel recupero dei Brand"_s, error);
    }
}

QCoro::Task<std::vector<ModelModel>> ProductRepository::getModels()
{
    // Its failure is reported in the backend's own words.
    return m_models.list(QString(), activeByName);
}

QCoro::Task<std::vector<ModelModel>> ProductRepository::getModelsByBrand(QString brandId)
{
    // The brand's filter is added first and activeByName then adds its own, so a row must meet
    // both.
    const TableRepository<ModelModel>::Query shape = [brandId](supabase::QueryBuilder query) {
        return activeByName(query.eq(u"brand_id"_s, brandId));
    };
    try {
        co_return co_await m_models.list(QString(), shape);
    } catch (const std::exception &error) {
        raiseFailureSentence(u"Errore nel recupero dei modelli"_s, error);
    }
}

QCoro::Task<std::vector<ModelModel>> ProductRepository::searchModels(QString query)
{
    const QString pattern = containsPattern(query);
    const TableRepository<ModelModel>::Query shape = [pattern](supabase::QueryBuilder search) {
        // The limit is part of the request, so a short text such as "a" brings back no more than
        // kSearchLimit rows.
        return search.ilike(u"name_with_brand"_s, pattern).eq(kIsActive, true).limit(kSearchLimit);
    };
    try {
        co_return co_await m_models.list(QString(), shape);
    } catch (const std::exception &error) {
        // Unlike the other sentences, this one ends with the error's own text.
        const QString sentence = u"Errore durante la ricerca: "_s + errorText(error);
        raiseFailureSentence(sentence, error);
    }
}

QCoro::Task<BrandModel> ProductRepository::upsertBrand(BrandModel brand)
{
    try {
        co_return co_await m_brands.upsert(std::move(brand), QString());
    } catch (const std::exception &error) {
        raiseFailureSentence(u"Errore nel salvataggio del Brand"_s, error);
    }
}

QCoro::Task<ModelModel> ProductRepository::upsertModel(ModelModel model)
{
    try {
        co_return co_await m_models.upsert(std::move(model), QString());
    } catch (const std::exception &error) {
        raiseFailureSentence(u"Errore nel salvataggio del modello"_s, error);
    }
}

// The flag is the value to store, not the one to turn round; the caller has already inverted it.
// Only this column is sent, so the update carries no name or brand.
QCoro::Task<> ProductRepository::toggleActiveStatus(QString modelId, bool isActive)
{
    QJsonObject values;
    values.insert(kIsActive, isActive);
    try {
        co_await m_models.update(modelId, values, QString());
    } catch (const std::exception &error) {
        raiseFailureSentence(u"Errore durante la modifica dello stato"_s, error);
    }
}

} // namespace korvan
