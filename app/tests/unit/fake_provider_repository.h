/*
 * Replaces the provider repository with queues of pending answers, so a test decides when and in
 * what order each request completes. An override records the arguments worth checking, then
 * returns the next pending answer of its own queue. Nothing is computed from earlier saves, so the
 * test supplies every result itself. Small builders below make the providers and locations used in
 * those answers.
 */
#pragma once

#include "features/master_data/providers/data/provider_repository.h"

#include "pending_answer.h"

#include <supabase/client.h>

#include <QStringList>

#include <memory>
#include <vector>

namespace korvan::testing {

// The provider repository with every answer given by hand; the client it is built on is never asked.
class FakeProviderRepository final : public ProviderRepository
{
public:
    struct Save
    {
        // The three arguments of one save call, kept together so that a test can check them as a
        // unit.
        ProviderModel provider;
        QStringList storeIds;
        QList<ProviderLocationModel> locations;
    };

    // The company callback gives "company-1", the same company the provider builder below writes
    // into its records.
    FakeProviderRepository()
        : ProviderRepository(
              std::make_shared<supabase::Client>(QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("key")),
              [] { return std::optional<QString>(QStringLiteral("company-1")); })
    {
    }

    QCoro::Task<std::vector<ProviderModel>> getProvidersByStore(QString storeId) override
    {
        // Recorded during the call itself, so a test can check which store was asked while the
        // answer is still pending.
        storesAsked.append(storeId);
        return byStore.next();
    }
    QCoro::Task<std::vector<ProviderModel>> getAllCompanyProviders() override { return all.next(); }
    QCoro::Task<ProviderModel> saveProvider(ProviderModel provider, QStringList storeIds,
                                            QList<ProviderLocationModel> locations) override
    {
        // The arguments are moved into the record, so the answer does not echo them: the test
        // resolves the save with the row it wants returned.
        saves.push_back(Save{std::move(provider), std::move(storeIds), std::move(locations)});
        return saved.next();
    }
    QCoro::Task<std::vector<StoreChoice>> getCompanyStores() override { return stores.next(); }
    QCoro::Task<QStringList> getProviderStoreIds(QString providerId) override
    {
        linksAsked.append(providerId);
        return links.next();
    }

    // One queue per method, so answers of different kinds can be given in any order relative to
    // each other.
    PendingAnswers<std::vector<ProviderModel>> byStore;
    PendingAnswers<std::vector<ProviderModel>> all;
    PendingAnswers<ProviderModel> saved;
    PendingAnswers<std::vector<StoreChoice>> stores;
    PendingAnswers<QStringList> links;
    QStringList storesAsked;
    QStringList linksAsked;
    std::vector<Save> saves;
};

// The names of the providers, in their order.
inline QStringList providerNames(const std::vector<ProviderModel> &providers)
{
    QStringList names;
    for (const ProviderModel &p : providers)
        names.append(p.name);
    return names;
}

// A null id leaves the field unset, which gives a provider not stored yet. The name must not be
// null in meaning: it is the text that providerNames reads back.
inline ProviderModel provider(const char *id, const char *name, QList<ProviderRole> roles = {})
{
    ProviderModel p;
    if (id)
        p.id = QString::fromUtf8(id);
    p.companyId = QStringLiteral("company-1");
    p.name = QString::fromUtf8(name);
    p.roles = std::move(roles);
    return p;
}

// The address is the same for every location, so tests tell them apart by name, id and main flag.
// Without an id the location counts as not stored yet.
inline ProviderLocationModel providerLocation(const char *name, bool isMain = false, const char *id = nullptr)
{
    ProviderLocationModel l;
    if (id)
        l.id = QString::fromUtf8(id);
    l.name = QString::fromUtf8(name);
    l.address = QStringLiteral("Via Roma 1");
    l.city = QStringLiteral("Milano");
    l.zipCode = QStringLiteral("20100");
    l.province = QStringLiteral("MI");
    l.isMain = isMain;
    return l;
}

} // namespace korvan::testing
