/*
 * Builds the dialog that edits one store and saves it through the shared stores holder. Typed text
 * and the picked default provider go into a working copy kept by the form's cubit; save() sends
 * that copy through saveThrough, and the outcome comes back to saveFinished. The provider area is
 * a stack of three pages, chosen again whenever the provider holder reports a change. The cubit
 * must exist before the layout, whose fields bind to it, and the layout before the first
 * showProviders, which fills its widgets.
 */
#include "features/master_data/store/ui/store_form.h"

#include "core/blocs/launch.h"
#include "core/data/app_exception.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/forms/record_form_builder.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/store/blocs/store_cubit.h"

#include <qcoro/qcorotask.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Outside any lambda: the coroutine keeps its own copies of what it waits with.
QCoro::Task<StoreModel> saveThrough(std::shared_ptr<StoreCubit> stores, StoreModel store)
{
    // Awaited on its own line: GCC 12 ends the awaited task too early inside a condition.
    const bool saved = co_await stores->saveStore(store);
    // The holder answers with a bool, but the form's save callback has to return a store, so a
    // failure leaves here as an exception with the holder's message, or the fixed text when it has
    // none.
    if (!saved)
        throw AppException(stores->state().errorMessage.value_or(StoreForm::kSaveFailedText));
    // Falls back to the store as it was sent when the holder keeps no saved copy, so a success
    // still yields a record.
    co_return stores->state().savedStore.value_or(store);
}

// The edited store's own fields; the links are saved from the card, never from here.
StoreModel startingPoint(const std::optional<StoreModel> &store)
{
    StoreModel start = store.value_or(StoreModel{});
    start.associatedProviders.clear();
    start.associatedStaff.clear();
    return start;
}

// Formatter of the province field: "mi" becomes "MI".
QString upperCase(const QString &text)
{
    return text.toUpper();
}

} // namespace

// A store passed without an id counts as new too. The flag picks the title, the button's label and
// the provider list on offer, and it guards the two dereferences of the store and its id below.
StoreForm::StoreForm(std::shared_ptr<StoreCubit> stores, std::shared_ptr<ProviderListCubit> providers,
                     std::optional<StoreModel> store, QWidget *parent)
    : QDialog(parent), m_stores(std::move(stores)), m_providers(std::move(providers)), m_isNew(!store || !store->id)
{
    setObjectName(u"storeForm"_s);
    // The save callback holds the shared pointer instead of this, and saveThrough takes it by
    // value, so a running save reads nothing from the dialog.
    const std::shared_ptr<StoreCubit> holder = m_stores;
    m_form = std::make_unique<FormCubit<StoreModel>>(
        [holder](StoreModel record) { return saveThrough(holder, std::move(record)); }, startingPoint(store));
    buildLayout(m_isNew);
    // Connected before the load starts, so its changes reach showProviders. The direct call at the
    // end draws the state already there, which a new store depends on because it starts no load.
    connect(m_providers.get(), &StateHolder::changed, this, [this] { showProviders(); });
    if (!m_isNew)
        launch(m_providers->loadProviders(*store->id));
    showProviders();
}

StoreForm::~StoreForm() = default;

// The working copy with its unsaved edits, not the record the holder has stored.
const StoreModel &StoreForm::value() const
{
    return m_form->state().value;
}

QString StoreForm::saveLabel() const
{
    return m_isNew ? u"CREA NEGOZIO"_s : u"AGGIORNA DATI"_s;
}

void StoreForm::buildLayout(bool isNew)
{
    QVBoxLayout *column = buildDialogFrame(*this, isNew ? u"Nuovo Punto Vendita"_s : u"Modifica Negozio"_s);
    auto *fields = new QWidget(this);
    column->addWidget(fields);
    // Each text() call ties a field to one member of the working copy. A layout as last argument
    // puts the field in that row instead of the form's own column.
    RecordFormBuilder<StoreModel> form(*m_form, *fields);
    form.column()->setContentsMargins(0, 0, 0, 0);
    m_name = form.text(&StoreModel::name, {.label = u"Nome Negozio (es. Korvan Milano)"_s,
                                           .autofocus = true,
                                           .keyboardType = KeyboardType::name,
                                           .capitalization = TextCapitalization::words});
    m_address = form.text(&StoreModel::address, {.label = u"Indirizzo"_s, .keyboardType = KeyboardType::streetAddress});
    auto *place = new QHBoxLayout;
    form.column()->addLayout(place);
    m_zipCode = form.text(&StoreModel::zipCode,
                          {.label = u"CAP"_s, .keyboardType = KeyboardType::number, .maxLength = 5}, place);
    m_city = form.text(&StoreModel::city, {.label = u"Comune"_s, .keyboardType = KeyboardType::name}, place);
    m_province = form.text(&StoreModel::province,
                           {.label = u"Prov"_s,
                            .keyboardType = KeyboardType::name,
                            .maxLength = 2,
                            .inputFormatters = {upperCase},
                            .capitalization = TextCapitalization::characters},
                           place);
    // The counters under postcode and province must not push the town's box out of line.
    for (QWidget *field :
         {static_cast<QWidget *>(m_zipCode), static_cast<QWidget *>(m_city), static_cast<QWidget *>(m_province)})
        place->setAlignment(field, Qt::AlignTop);
    // Spare width is shared 2:4:1 between postcode, town and province: 70 spare pixels go about
    // 20, 40 and 10. The indexes follow the order in which the fields joined the row.
    place->setStretch(0, 2);
    place->setStretch(1, 4);
    place->setStretch(2, 1);

    m_providerArea = new QStackedWidget(this);
    m_providerArea->setObjectName(u"storeProviderArea"_s);
    auto *loading = new ProgressSpinner(24, KorvanThemeContext::of(this).accent(), m_providerArea);
    // Has to stay the first page: showProviders selects the spinner by index 0 and the other two
    // pages by widget.
    m_providerArea->addWidget(loading);

    auto *choice = new QWidget(m_providerArea);
    auto *choiceColumn = new QVBoxLayout(choice);
    choiceColumn->setContentsMargins(0, 0, 0, 0);
    auto *choiceLabel = new PlainLabel(u"Gestore di Default (Opzionale)"_s, choice);
    m_defaultProvider = new QComboBox(choice);
    m_defaultProvider->setObjectName(u"storeDefaultProvider"_s);
    m_defaultProvider->setPlaceholderText(u"Seleziona se questo è un negozio monomarca"_s);
    m_defaultProvider->setToolTip(u"Seleziona se questo è un negozio monomarca"_s);
    choiceLabel->setBuddy(m_defaultProvider);
    choiceColumn->addWidget(choiceLabel);
    choiceColumn->addWidget(m_defaultProvider);
    m_providerArea->addWidget(choice);

    m_noProvider = new KorvanTextField({.label = u"Gestore di Default"_s,
                                        .enabled = false,
                                        .hint = u"Configura prima i gestori nell'hub anagrafiche"_s},
                                       m_providerArea);
    m_providerArea->addWidget(m_noProvider);
    column->addWidget(m_providerArea);
    column->addStretch();

    m_save = new QPushButton(saveLabel(), this);
    m_save->setObjectName(u"storeFormSave"_s);
    // Push buttons in a QDialog are auto-default, so without this Enter in a text field would
    // press save.
    m_save->setAutoDefault(false);
    column->addWidget(m_save);

    // The activated signal comes only from a choice by the user, so refilling the box in
    // showProviders never writes to the form.
    connect(m_defaultProvider, &QComboBox::activated, this, [this](int index) {
        const QString id = m_defaultProvider->itemData(index).toString();
        // The multi-brand entry carries an empty id, which is stored as no provider rather than as
        // an empty string.
        m_form->set(&StoreModel::defaultProviderId, id.isEmpty() ? std::nullopt : std::optional(id));
    });
    connect(m_save, &QPushButton::clicked, this, &StoreForm::save);
    resize(520, 560);
}

// The providers linked to the stored store (all the company's for a new one, which has none yet), the
// active ones only; the default a store already has stays on offer even if it is no longer among them.
void StoreForm::showProviders()
{
    const ProviderListState &state = m_providers->state();
    if (state.status == ListStatus::loading) {
        m_providerArea->setCurrentIndex(0);
        return;
    }
    std::vector<ProviderModel> offered;
    for (const ProviderModel &provider : m_isNew ? state.allProviders : state.providers) {
        if (provider.isActive)
            offered.push_back(provider);
    }
    if (offered.empty()) {
        m_providerArea->setCurrentWidget(m_noProvider);
        return;
    }
    // Read from the working copy, so a provider reload while the dialog is open keeps a choice the
    // user has just made.
    const std::optional<QString> chosen = m_form->state().value.defaultProviderId;
    // Both sides are optionals: without the first test, a provider with no id would equal an
    // absent choice.
    const auto isChosen = [&](const ProviderModel &provider) { return chosen && provider.id == chosen; };
    if (chosen && std::none_of(offered.begin(), offered.end(), isChosen)) {
        // Searched among all the company's providers, since the default may be inactive or no
        // longer linked. With A and B active and C stored as default, the box lists multi-brand,
        // A, B, C and selects index 3.
        const auto stored = std::find_if(state.allProviders.begin(), state.allProviders.end(), isChosen);
        if (stored != state.allProviders.end())
            offered.push_back(*stored);
    }
    m_defaultProvider->clear();
    m_defaultProvider->addItem(kMultiBrandText, QString());
    for (const ProviderModel &provider : offered)
        m_defaultProvider->addItem(provider.name, provider.id.value_or(QString()));
    // findData gives -1 for an id that is not in the box; the max below turns that into 0, the
    // multi-brand entry.
    const int current = chosen ? m_defaultProvider->findData(*chosen) : 0;
    m_defaultProvider->setCurrentIndex(std::max(current, 0));
    // The box's parent is the page holding it and its label; no member keeps that page.
    m_providerArea->setCurrentWidget(m_defaultProvider->parentWidget());
}

void StoreForm::save()
{
    // Stops a second save while one is running. An empty name returns without any message.
    if (m_form->saving() || m_form->state().value.name.isEmpty())
        return;
    setButtonBusy(m_save, saveLabel(), true);
    // With this as context, the callback is dropped if the dialog is destroyed before the save
    // ends.
    QCoro::connect(m_form->save(), this, [this](bool saved) { saveFinished(saved); });
}

void StoreForm::saveFinished(bool saved)
{
    setButtonBusy(m_save, saveLabel(), false);
    // accept() closes the dialog, so the success message goes over the parent, which stays
    // visible. A failure is shown on the dialog itself, which remains open.
    QWidget *window = parentWidget() ? parentWidget() : this;
    if (!saved) {
        SnackBar::show(this, m_stores->state().errorMessage.value_or(kSaveFailedText), kSnackRed);
        return;
    }
    SnackBar::show(window, kSavedText, kSnackGreen);
    accept();
}

} // namespace korvan
