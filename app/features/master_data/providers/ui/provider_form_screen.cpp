/*
 * Shows one provider for editing, with the ProviderFormCubit holding the draft. The constructor
 * builds the widgets once, draws the current state and starts the load from the event loop; after
 * that each changed signal runs render(), which copies the state into the widgets. Clicks on
 * swatches, roles, stores and locations go to the cubit and come back through render(). The text
 * fields are written to the draft by flush(), right before the cubit saves. The m_shown members
 * remember what was last drawn, so that render() can tell what changed.
 */
#include "features/master_data/providers/ui/provider_form_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/forms/form_section_title.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/validators.h"
#include "features/master_data/providers/ui/color_swatch.h"
#include "features/master_data/providers/ui/provider_location_dialog.h"
#include "features/master_data/providers/ui/provider_role_chip.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The values are page indexes of m_body, so buildLayout() must add the spinner first and the form
// second.
enum BodyPage { busyPage, formPage };

// Has to be one of kSwatches, otherwise a provider without a colour would show no picked swatch.
const QString kDefaultSwatch = u"#607D8B"_s;
const QColor kAmber = QColor::fromRgba(0xFFFFB300);
const QColor kDeleteRed = QColor::fromRgba(0xFFE53935);

// A location's row: a tap anywhere outside its buttons opens it.
class LocationRow final : public QFrame
{
public:
    LocationRow(std::function<void()> onTap, QWidget *parent) : QFrame(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        setProperty(kKorvanRoleProperty, kRoleCard);
        setAttribute(Qt::WA_StyledBackground);
    }

protected:
    // Nothing happens when the button is released outside the row, so a press can be called off by
    // dragging away, nor for buttons other than the left one.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

QToolButton *iconButton(KorvanIcon icon, const QColor &colour, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(korvanIcon(icon, colour));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(plainToolTip(tooltip));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// The layout comes before the connection and the first render(), because render() uses the widgets
// without checking them. The first render() is called by hand, as changed has nothing to report
// yet.
ProviderFormScreen::ProviderFormScreen(std::shared_ptr<ProviderFormCubit> cubit, std::optional<ProviderModel> provider,
                                       QString companyId, Close close, QWidget *parent)
    : QWidget(parent),
      m_cubit(std::move(cubit)),
      m_given(std::move(provider)),
      m_companyId(std::move(companyId)),
      m_close(std::move(close))
{
    setObjectName(u"providerFormScreen"_s);
    setProperty(kKorvanRoleProperty, kRolePage);
    setAttribute(Qt::WA_StyledBackground);
    buildLayout();
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    render();
    // The stores and links are read once the page is on screen.
    QTimer::singleShot(0, this, [this] {
        launch(m_cubit->initForm(m_companyId, m_given));
        // When the load has already ended, or never showed the loading status, no later change
        // from loading to another status will come to set m_ready, so it is set here. When the
        // load is still running this stays false and render() sets it once the status leaves
        // loading.
        m_ready = m_cubit->state().status != ProviderFormStatus::loading;
        render();
    });
}

void ProviderFormScreen::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = new PageAppBar(m_given ? u"Modifica Fornitore"_s : u"Nuovo Fornitore"_s, m_close, this);
    // The save button must exist before buildForm() runs, which paints its icon together with that
    // of "Aggiungi Sede".
    m_save = new QPushButton(u"Salva"_s);
    m_save->setObjectName(u"providerSaveButton"_s);
    m_save->setMinimumHeight(36);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    m_appBar->addAction(m_save);
    column->addWidget(m_appBar);

    m_body = new QStackedWidget(this);
    auto *busy = new QWidget(m_body);
    auto *busyColumn = new QVBoxLayout(busy);
    busyColumn->addWidget(new ProgressSpinner(36, QColor::fromRgba(kKorvanPrimary), busy), 0, Qt::AlignCenter);
    m_body->addWidget(busy);
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(u"providerFormScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_form = buildForm();
    scroll->setWidget(m_form);
    m_body->addWidget(scroll);
    column->addWidget(m_body, 1);
}

// The form is made without a parent; QScrollArea::setWidget() in buildLayout() takes ownership of
// it.
QWidget *ProviderFormScreen::buildForm()
{
    auto *form = new QWidget;
    form->setObjectName(u"providerForm"_s);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(24, 16, 24, 32);
    column->setSpacing(10);
    // With onSave the fields keep their text to themselves until save() calls flush(). Whatever
    // reads the draft before that sees the old texts.
    m_fields = std::make_unique<RecordFormBuilder<ProviderDraft>>(m_cubit->form(), *form, FieldSync::onSave);
    const auto field = [this](const char *name, QString ProviderModel::*member, KorvanTextFieldOptions options) {
        KorvanTextField *made = m_fields->text(&ProviderDraft::provider, member, std::move(options));
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };
    const auto paired = [this](const char *name, std::optional<QString> ProviderModel::*member,
                               KorvanTextFieldOptions options, QBoxLayout *row) {
        KorvanTextField *made = m_fields->text(&ProviderDraft::provider, member, std::move(options), row);
        made->setObjectName(QString::fromLatin1(name));
        // Equal stretch gives both fields of a pair half the row, and the top alignment keeps them
        // level if one grows taller.
        row->setStretchFactor(made, 1);
        row->setAlignment(made, Qt::AlignTop);
        return made;
    };

    addBlockTitle(column, u"Dati Generali"_s);
    // The only field with a validator here, and the only one save() checks.
    m_name = field("providerNameField", &ProviderModel::name,
                   {.label = u"Nome Fornitore (Display Name) *"_s,
                    .prefixIcon = KorvanIcon::store,
                    .validator = presentValidator()});

    addBlockTitle(column, u"Colore Riconoscitivo"_s);
    auto *swatches = new QWidget(form);
    auto *swatchRow = new FlowLayout(swatches, 4);
    for (const QString &hex : kSwatches) {
        auto *swatch = new ColorSwatch(hex, swatches);
        // mid(1) drops the "#": "#E60000" gives "providerSwatch_E60000".
        swatch->setObjectName(u"providerSwatch_"_s + hex.mid(1));
        // Only the draft is changed here; render() then marks this swatch and clears the one
        // picked before.
        connect(swatch, &QAbstractButton::clicked, this, [this, hex] { m_cubit->set(&ProviderModel::colorHex, hex); });
        swatchRow->addWidget(swatch);
        m_swatches.push_back(swatch);
    }
    column->addWidget(swatches);

    addBlockTitle(column, u"Ruoli e Servizi"_s, u"Seleziona cosa fa questo fornitore (puoi sceglierne più di uno):"_s);
    auto *roles = new QWidget(form);
    auto *roleRow = new FlowLayout(roles);
    for (const ProviderRole role : allProviderRoles()) {
        auto *chip = new ProviderRoleChip(providerRoleLabel(role), providerRoleColor(role), roles);
        chip->setObjectName(u"providerRoleChip_"_s + providerRoleName(role));
        connect(chip, &QPushButton::clicked, this, [this, role] { m_cubit->toggleRole(role); });
        roleRow->addWidget(chip);
        // The role is kept beside its chip, so that render() can check each chip against the
        // provider's roles.
        m_roleChips.emplace_back(role, chip);
    }
    column->addWidget(roles);

    addBlockTitle(column, u"Dati Fiscali (Per DDT e Fatturazione)"_s);
    m_businessName = m_fields->text(&ProviderDraft::provider, &ProviderModel::businessName,
                                    {.label = u"Ragione Sociale (es. Tech SpA)"_s});
    m_businessName->setObjectName(u"providerBusinessNameField"_s);
    QBoxLayout *fiscal = addPair(column);
    m_vatNumber = paired("providerVatField", &ProviderModel::vatNumber, {.label = u"Partita IVA"_s}, fiscal);
    m_fiscalCode =
        paired("providerFiscalCodeField", &ProviderModel::fiscalCode, {.label = u"Codice Fiscale"_s}, fiscal);
    QBoxLayout *contact = addPair(column);
    m_sdiCode = paired("providerSdiField", &ProviderModel::sdiCode, {.label = u"Codice SDI"_s}, contact);
    m_emailPec = paired("providerPecField", &ProviderModel::emailPec,
                        {.label = u"Email PEC"_s, .keyboardType = KeyboardType::emailAddress}, contact);

    addBlockTitle(column, u"Negozi Abilitati"_s, u"In quali punti vendita deve apparire questo fornitore?"_s);
    m_stores = new QWidget(form);
    m_stores->setObjectName(u"providerStores"_s);
    // The layout installs itself on m_stores and stays empty until renderStores() fills it, which
    // needs the list of stores from the state.
    new QVBoxLayout(m_stores);
    m_stores->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stores);

    auto *locationsHead = new QHBoxLayout;
    QLabel *locationsTitle = createFormSectionTitle(u"Sedi e Laboratori"_s, form);
    locationsHead->addWidget(locationsTitle, 1);
    auto *addLocation = new QPushButton(u"Aggiungi Sede"_s, form);
    addLocation->setObjectName(u"providerAddLocationButton"_s);
    // The icons take the buttons' own text colour, in either theme.
    const auto paintIcons = [this, addLocation] {
        const QColor ink = KorvanThemeContext::of(addLocation).theme().elevatedButton.foreground;
        addLocation->setIcon(korvanIcon(KorvanIcon::add, ink));
        m_save->setIcon(korvanIcon(KorvanIcon::save, ink));
    };
    followKorvanTheme(*addLocation, paintIcons);
    // Called once directly for the icons' first colour; the registration above serves later theme
    // changes.
    paintIcons();
    connect(addLocation, &QPushButton::clicked, this, [this] { openLocationDialog(std::nullopt); });
    locationsHead->addWidget(addLocation);
    column->addSpacing(12);
    column->addLayout(locationsHead);
    m_locations = new QWidget(form);
    m_locations->setObjectName(u"providerLocations"_s);
    new QVBoxLayout(m_locations);
    m_locations->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_locations);
    column->addStretch(1);
    return form;
}

// The column must already be installed on a widget, as parentWidget() is the parent of the title
// and the hint. An empty hint leaves the title alone.
void ProviderFormScreen::addBlockTitle(QVBoxLayout *column, const QString &title, const QString &hint)
{
    column->addSpacing(12);
    column->addWidget(createFormSectionTitle(title, column->parentWidget()));
    if (hint.isEmpty())
        return;
    auto *label = new PlainLabel(hint, column->parentWidget());
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(label);
}

// The row starts side by side and is remembered in m_pairs, where resizeEvent() corrects its
// direction for the real width.
QBoxLayout *ProviderFormScreen::addPair(QVBoxLayout *column)
{
    auto *pair = new QWidget(column->parentWidget());
    auto *row = new QBoxLayout(QBoxLayout::LeftToRight, pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    column->addWidget(pair);
    m_pairs.push_back(row);
    return row;
}

void ProviderFormScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The screen's own width decides: at 560 the pairs stand side by side, at 559 they stack.
    const auto direction = width() >= kPairsSideBySideFrom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    for (QBoxLayout *pair : m_pairs)
        pair->setDirection(direction);
}

void ProviderFormScreen::save()
{
    // save() is public and can be called without the button, so the loading status is checked here
    // as well as in the button's enabled state. This keeps a second save from starting during the
    // first.
    if (m_cubit->state().status == ProviderFormStatus::loading || !validateFields({m_name}))
        return;
    // Must come before m_cubit->save(), which would otherwise store the draft without the texts
    // just typed.
    m_fields->flush();
    // Only this save's own success closes the form.
    QCoro::connect(m_cubit->save(), this, [this](bool stored) {
        if (!stored)
            return;
        // The message belongs to the window, not to this screen, because m_close is about to leave
        // the form.
        SnackBar::show(window(), u"Fornitore salvato con successo!"_s, kSnackGreen);
        if (m_close)
            m_close();
    });
}

// Returns while the dialog is still open; the result arrives later through accepted. Nothing here
// touches the provider in the database: the location goes to the cubit's local list and waits for
// the save.
ProviderLocationDialog *ProviderFormScreen::openLocationDialog(std::optional<int> index)
{
    const QList<ProviderLocationModel> &locations = m_cubit->state().localLocations;
    std::optional<ProviderLocationModel> given;
    // The location is copied, so the dialog works on its own values and a cancelled edit leaves
    // the list as it was.
    if (index && *index >= 0 && *index < locations.size())
        given = locations.at(*index);
    auto *dialog = new ProviderLocationDialog(given, this);
    deleteOnClose(dialog);
    connect(dialog, &QDialog::accepted, this, [this, dialog, index] {
        if (!dialog->result())
            return;
        // The index captured at opening decides between replacing that entry and adding a new one.
        if (index)
            m_cubit->updateLocationLocal(*index, *dialog->result());
        else
            m_cubit->addLocationLocal(*dialog->result());
    });
    dialog->open();
    return dialog;
}

// Runs on each change of the state, so it must be cheap and repeatable: simple values are set each
// time, while the stores and locations are rebuilt only when their lists differ from those shown.
void ProviderFormScreen::render()
{
    const ProviderFormState &state = m_cubit->state();
    const bool loading = state.status == ProviderFormStatus::loading;
    // m_shownStatus still holds the status of the previous render(), since reactToStatus() updates
    // it at the end. Going from initial to loading leaves m_ready false; going from loading to any
    // other status sets it, and it never goes back to false.
    m_ready = m_ready || (!loading && m_shownStatus == ProviderFormStatus::loading);
    // The spinner replaces the form only for a provider without an id. One that has an id stays
    // visible while loading, but disabled.
    m_body->setCurrentIndex(loading && !state.provider.id ? busyPage : formPage);
    // Nothing can be picked while a load or a save is on its way, so that nothing picked is lost.
    m_form->setEnabled(m_ready && !loading);
    setButtonBusy(m_save, u"Salva"_s, loading);
    // Set after setButtonBusy(), so that m_ready counts too: before the first load the button is
    // not busy, yet must stay disabled.
    m_save->setEnabled(m_ready && !loading);
    // The default is only shown as picked, not written to the draft. A stored colour outside
    // kSwatches leaves all swatches unpicked; the case of the hex digits doesn't matter.
    const QString colour = state.provider.colorHex.value_or(kDefaultSwatch);
    for (ColorSwatch *swatch : m_swatches)
        swatch->setPicked(swatch->hex().compare(colour, Qt::CaseInsensitive) == 0);
    for (const auto &[role, chip] : m_roleChips)
        chip->setChecked(state.provider.roles.contains(role));
    renderStores(state);
    renderLocations(state);
    // Has to stay last, because it overwrites the status that the m_ready line above compares
    // with.
    reactToStatus(state);
}

void ProviderFormScreen::renderStores(const ProviderFormState &state)
{
    QLayout *column = m_stores->layout();
    // m_shownStores starts without a value and so differs even from an empty list. The first call
    // therefore always builds the block, with the "Nessun negozio trovato." label if there are no
    // stores.
    if (m_shownStores != state.availableStores) {
        while (QLayoutItem *item = column->takeAt(0)) {
            // takeAt() hands over only the layout item; the widget remains a child of m_stores and
            // has to be deleted separately.
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
        if (state.availableStores.empty()) {
            auto *none = new PlainLabel(u"Nessun negozio trovato."_s, m_stores);
            none->setObjectName(u"providerNoStores"_s);
            column->addWidget(none);
        }
        for (const StoreChoice &store : state.availableStores) {
            const QString id = store.id.value_or(QString());
            auto *toggle = new QCheckBox(plainButtonText(store.name), m_stores);
            // The object name also carries the store's id, which the loop below reads back by
            // cutting off the prefix. Both places must use the same prefix.
            toggle->setObjectName(u"providerStoreSwitch_"_s + id);
            connect(toggle, &QCheckBox::clicked, this, [this, id] { m_cubit->toggleStore(id); });
            column->addWidget(toggle);
        }
        m_shownStores = state.availableStores;
    }
    // Runs even when the stores are unchanged, because the selection can change alone, for example
    // after toggleStore().
    for (QCheckBox *toggle : m_stores->findChildren<QCheckBox *>()) {
        const QString id = toggle->objectName().mid(QStringLiteral("providerStoreSwitch_").size());
        // setChecked() emits toggled; blocking it keeps a redraw from looking like input. The
        // click handler listens to clicked, which setChecked() doesn't emit.
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(state.selectedStoreIds.contains(id));
    }
}

void ProviderFormScreen::renderLocations(const ProviderFormState &state)
{
    // As with the stores, the empty optional makes the first call build the block even for an
    // empty list.
    if (m_shownLocations == state.localLocations)
        return;
    m_shownLocations = state.localLocations;
    QLayout *column = m_locations->layout();
    // The button that changed the list may be among the old rows: they go once its click is over.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (item->widget()) {
            // deleteLater() leaves the widget in place until control is back in the event loop;
            // hiding it now keeps old rows from showing among the new ones.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    if (state.localLocations.isEmpty()) {
        auto *none = new PlainLabel(u"Nessun indirizzo di spedizione inserito."_s, m_locations);
        none->setObjectName(u"providerNoLocations"_s);
        column->addWidget(none);
        return;
    }
    for (int i = 0; i < state.localLocations.size(); ++i)
        column->addWidget(locationRow(i, state.localLocations.at(i)));
}

// The handlers keep the row's index, not the location. This holds because any change of the list
// rebuilds all rows: after row 0 is removed, the former row 1 is made anew with index 0.
QWidget *ProviderFormScreen::locationRow(int index, const ProviderLocationModel &location)
{
    auto *row = new LocationRow([this, index] { openLocationDialog(index); }, m_locations);
    row->setObjectName(u"providerLocationRow_%1"_s.arg(index));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 8, 6);
    QToolButton *star = location.isMain
                            ? iconButton(KorvanIcon::star, kAmber, u"Sede predefinita"_s, row)
                            : iconButton(KorvanIcon::starBorder, QColor(Qt::gray), u"Imposta come predefinita"_s, row);
    star->setObjectName(u"providerLocationStar"_s);
    // The star only asks the cubit for the change; the new star and badge appear when the changed
    // list is drawn again.
    connect(star, &QToolButton::clicked, this, [this, index] { m_cubit->setMainLocationLocal(index); });
    line->addWidget(star);

    auto *texts = new QVBoxLayout;
    auto *head = new QHBoxLayout;
    auto *name = new PlainLabel(location.name, row);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    head->addWidget(name);
    if (location.isMain) {
        auto *badge = new PlainLabel(u"Predefinita"_s, row);
        badge->setObjectName(u"providerLocationMainBadge"_s);
        badge->setStyleSheet(
            u"background: %1; color: black; border-radius: 6px; padding: 1px 6px; font-size: 11px;"_s.arg(
                kAmber.name()));
        head->addWidget(badge);
    }
    head->addStretch(1);
    texts->addLayout(head);
    // The three values are filled in by one arg() call, so a "%2" typed in the address is not
    // taken for a placeholder. The result reads like "Via Roma 1, Torino (TO)".
    auto *address = new PlainLabel(u"%1, %2 (%3)"_s.arg(location.address, location.city, location.province), row);
    address->setWordWrap(true);
    texts->addWidget(address);
    line->addLayout(texts, 1);

    QToolButton *remove = iconButton(KorvanIcon::trash, kDeleteRed, u"Rimuovi"_s, row);
    remove->setObjectName(u"providerLocationDelete"_s);
    connect(remove, &QToolButton::clicked, this, [this, index] { m_cubit->removeLocationLocal(index); });
    line->addWidget(remove);
    return row;
}

// Acts only when the status differs from the last one drawn, so picking a colour after a failure
// doesn't show the same message again. A second failure is announced if another status, such as
// loading, was drawn in between.
void ProviderFormScreen::reactToStatus(const ProviderFormState &state)
{
    if (state.status == m_shownStatus)
        return;
    m_shownStatus = state.status;
    if (state.status == ProviderFormStatus::failure)
        SnackBar::show(window(), state.errorMessage.value_or(u"Errore di salvataggio"_s), kSnackRed);
}

} // namespace korvan
