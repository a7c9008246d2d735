#pragma once

#include "core/blocs/cubit.h"
#include "core/blocs/form_cubit.h"
#include "features/master_data/providers/models/provider_model.h"
#include "features/master_data/providers/models/store_choice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvan {

class ProviderListCubit;
class ProviderRepository;

enum class ProviderFormStatus { initial, loading, success, failure };

// What one save of the provider form writes, all in one call: the provider, the stores it is offered
// in and its locations.
struct ProviderDraft
{
    ProviderModel provider;
    QStringList selectedStoreIds;
    QList<ProviderLocationModel> localLocations;

    bool operator==(const ProviderDraft &) const = default;
};

struct ProviderFormState
{
    ProviderFormStatus status = ProviderFormStatus::initial;
    ProviderModel provider;
    std::vector<StoreChoice> availableStores;
    QStringList selectedStoreIds;
    QList<ProviderLocationModel> localLocations;
    std::optional<QString> errorMessage;

    bool operator==(const ProviderFormState &) const = default;
};

// The holder of one visit of the provider form. Everything, the removal of a stored location
// included, stays in the form until the save, which writes the provider, its store links and its
// locations in one transaction: a location removed and then left unsaved stays stored, and a
// failed removal fails the save, which says so. One save runs at a time (the form holder's rule).
class ProviderFormCubit final : public Cubit<ProviderFormState>
{
public:
    // The lists, when given, are read again once a save stored the provider, also when the form is gone by then.
    ProviderFormCubit(std::shared_ptr<ProviderRepository> repository, QString companyId,
                      std::shared_ptr<ProviderListCubit> lists = {}, QObject *parent = nullptr);

    QCoro::Task<> initForm(QString companyId, std::optional<ProviderModel> provider);
    template<typename Field>
    void set(Field ProviderModel::*member, std::type_identity_t<Field> value)
    {
        edit([&](ProviderDraft &draft) { draft.provider.*member = std::move(value); });
    }
    // The draft the text fields of the form are bound to.
    [[nodiscard]] FormCubit<ProviderDraft> &form() { return m_form; }
    void toggleRole(ProviderRole role);
    void toggleStore(const QString &storeId);
    void addLocationLocal(ProviderLocationModel location);
    void updateLocationLocal(int index, ProviderLocationModel location);
    void setMainLocationLocal(int index);
    void removeLocationLocal(int index);
    // True when this call stored the provider: the form closes on that and on nothing else.
    QCoro::Task<bool> save();

    // Whether anything differs from what was loaded or last saved.
    [[nodiscard]] bool dirty() const { return m_form.state().dirty(); }

private:
    [[nodiscard]] static ProviderModel newProvider(QString companyId);
    void edit(const std::function<void(ProviderDraft &)> &change);
    void publish(ProviderFormStatus status, std::optional<QString> message = std::nullopt);

    std::shared_ptr<ProviderRepository> m_repository;
    FormCubit<ProviderDraft> m_form;
    std::vector<StoreChoice> m_stores;
};

} // namespace korvan
