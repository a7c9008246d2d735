/*
 * Runs one visit of the provider form: it loads the stores and the draft, changes the draft in
 * memory and hands it over as one save. The draft lives in m_form; initForm resets it, the toggles
 * and location methods change it through edit, and publish then copies draft and stores into the
 * emitted state. A change made by these methods therefore reaches listeners only once publish has
 * run. save checks the name, waits for m_form and reports the outcome, while saveDraft does the
 * writing through the repository.
 */
#include "features/master_data/providers/blocs/provider_form_cubit.h"

#include "core/data/app_exception.h"
#include "core/data/record.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/providers/data/provider_repository.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// A save's whole unit, on copies, finished also when the form is left meanwhile: the provider written with its
// stores and locations, then the lists read again, so that the list a user went back to meanwhile shows it. A free
// coroutine holds its own copy of the repository: a capturing lambda's frame would point into the closure, which
// may be gone before the answer arrives.
QCoro::Task<ProviderDraft> saveDraft(std::shared_ptr<ProviderRepository> repository,
                                     std::shared_ptr<ProviderListCubit> lists, ProviderDraft draft)
{
    ProviderModel stored =
        co_await repository->saveProvider(draft.provider, draft.selectedStoreIds, draft.localLocations);
    // Reached only when saveProvider did not throw, so a failed save starts no new reading of the
    // lists. The pointer may be null, as it is by the constructor's default.
    if (lists)
        lists->providerStored();
    // Copied out before stored is moved into the draft by the next statement; the other way round
    // the locations would be read from a moved-from provider.
    QList<ProviderLocationModel> locations = stored.locations.value_or(QList<ProviderLocationModel>());
    ProviderDraft saved{std::move(stored), draft.selectedStoreIds, std::move(locations)};
    co_return saved;
}

FormCubit<ProviderDraft>::Saver saverOf(std::shared_ptr<ProviderRepository> repository,
                                        std::shared_ptr<ProviderListCubit> lists)
{
    return [repository, lists](ProviderDraft draft) { return saveDraft(repository, lists, std::move(draft)); };
}

void clearMainMarks(QList<ProviderLocationModel> &locations)
{
    for (ProviderLocationModel &entry : locations)
        entry.isMain = false;
}

} // namespace

// The company id is copied for the initial state and moved only for the draft, because the base
// class is initialised before m_form.
ProviderFormCubit::ProviderFormCubit(std::shared_ptr<ProviderRepository> repository, QString companyId,
                                     std::shared_ptr<ProviderListCubit> lists, QObject *parent)
    : Cubit(ProviderFormState{.provider = newProvider(companyId)}, parent),
      m_repository(repository),
      m_form(saverOf(repository, std::move(lists)), ProviderDraft{.provider = newProvider(std::move(companyId))})
{
}

ProviderModel ProviderFormCubit::newProvider(QString companyId)
{
    ProviderModel provider;
    provider.companyId = std::move(companyId);
    provider.isActive = true;
    return provider;
}

QCoro::Task<> ProviderFormCubit::initForm(QString companyId, std::optional<ProviderModel> provider)
{
    publish(ProviderFormStatus::loading);
    try {
        std::vector<StoreChoice> stores = co_await m_repository->getCompanyStores();
        // A provider handed in without an id, or with an empty one, counts as new: its fields are
        // kept below, but no store links are read for it.
        const bool stored = provider && provider->id && !provider->id->isEmpty();
        QStringList selected;
        // A new provider gets a store preselected only when there is no choice to make: one store
        // gives a selection of that store's id, two or more start with none selected.
        if (stored)
            selected = co_await m_repository->getProviderStoreIds(*provider->id);
        else if (stores.size() == 1)
            selected.append(stores.front().id.value_or(QString()));
        ProviderModel edited = provider ? *provider : newProvider(companyId);
        QList<ProviderLocationModel> locations = edited.locations.value_or(QList<ProviderLocationModel>());
        // Nothing is replaced until both reads have succeeded, so a failed read leaves the earlier
        // stores and draft in place. The stores and the draft must both be set before publish,
        // which reads them.
        m_stores = std::move(stores);
        m_form.reset(ProviderDraft{std::move(edited), std::move(selected), std::move(locations)});
        publish(ProviderFormStatus::initial);
    } catch (const std::exception &error) {
        publish(ProviderFormStatus::failure, u"Errore durante l'inizializzazione: "_s + errorText(error));
    }
}

void ProviderFormCubit::toggleRole(ProviderRole role)
{
    edit([role](ProviderDraft &draft) {
        QList<ProviderRole> &roles = draft.provider.roles;
        // removeOne reports whether it found the role, so a single call both tests and removes;
        // only a role that was absent is appended.
        if (!roles.removeOne(role))
            roles.append(role);
    });
}

void ProviderFormCubit::toggleStore(const QString &storeId)
{
    edit([&storeId](ProviderDraft &draft) {
        if (!draft.selectedStoreIds.removeOne(storeId))
            draft.selectedStoreIds.append(storeId);
    });
}

void ProviderFormCubit::addLocationLocal(ProviderLocationModel location)
{
    edit([&location](ProviderDraft &draft) {
        // The first location becomes the main one even when it was not marked. A later one takes
        // the mark only if it asks for it, and the others then lose theirs before it is appended.
        location.isMain = location.isMain || draft.localLocations.isEmpty();
        if (location.isMain)
            clearMainMarks(draft.localLocations);
        draft.localLocations.append(std::move(location));
    });
}

void ProviderFormCubit::updateLocationLocal(int index, ProviderLocationModel location)
{
    edit([index, &location](ProviderDraft &draft) {
        QList<ProviderLocationModel> &list = draft.localLocations;
        if (index < 0 || index >= list.size())
            return;
        // A sole location stays main whatever the edited copy says. With two or more, the copy's
        // own mark decides.
        location.isMain = location.isMain || list.size() == 1;
        // This also clears the entry about to be replaced, which does no harm because the
        // assignment below brings the new mark with it.
        if (location.isMain)
            clearMainMarks(list);
        list[index] = std::move(location);
    });
}

void ProviderFormCubit::setMainLocationLocal(int index)
{
    edit([index](ProviderDraft &draft) {
        QList<ProviderLocationModel> &list = draft.localLocations;
        // Without this check an index outside the list would match no entry and the loop would
        // clear every mark.
        if (index < 0 || index >= list.size())
            return;
        for (int i = 0; i < list.size(); ++i)
            list[i].isMain = i == index;
    });
}

void ProviderFormCubit::removeLocationLocal(int index)
{
    edit([index](ProviderDraft &draft) {
        QList<ProviderLocationModel> &list = draft.localLocations;
        if (index < 0 || index >= list.size())
            return;
        // Removing the main location passes the mark to the new first entry: from A (main), B, C,
        // taking out index 0 makes B main, while taking out index 1 leaves A as it was.
        const bool wasMain = list.takeAt(index).isMain;
        if (wasMain && !list.isEmpty())
            list.front().isMain = true;
    });
}

QCoro::Task<bool> ProviderFormCubit::save()
{
    // Returns without publishing, so a second call does not disturb the loading status of the save
    // under way.
    if (m_form.saving())
        co_return false;
    if (m_form.state().value.provider.name.trimmed().isEmpty()) {
        publish(ProviderFormStatus::failure, u"Il nome è obbligatorio"_s);
        co_return false;
    }
    publish(ProviderFormStatus::loading);
    // m_form.save answers with a plain success flag; the reason for a failure is then read from
    // the form's state.
    const bool stored = co_await m_form.save();
    if (stored)
        publish(ProviderFormStatus::success);
    else
        publish(ProviderFormStatus::failure, u"Errore di salvataggio: "_s + m_form.state().error);
    co_return stored;
}

void ProviderFormCubit::edit(const std::function<void(ProviderDraft &)> &change)
{
    m_form.edit(change);
    // An edit changes the draft but not the status, so an error message shown before stays until
    // another step replaces it. Both arguments are taken by value, hence copied before emitState
    // replaces the state they come from.
    publish(state().status, state().errorMessage);
}

void ProviderFormCubit::publish(ProviderFormStatus status, std::optional<QString> message)
{
    const ProviderDraft &draft = m_form.state().value;
    emitState(ProviderFormState{.status = status,
                                .provider = draft.provider,
                                .availableStores = m_stores,
                                .selectedStoreIds = draft.selectedStoreIds,
                                .localLocations = draft.localLocations,
                                .errorMessage = std::move(message)});
}

} // namespace korvan
