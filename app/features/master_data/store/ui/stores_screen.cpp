/*
 * Shows the stores as a column of cards and opens the form for a new or an existing one. The
 * stores holder drives the drawing: its changed signal calls render(), which matches the cards,
 * keyed by store id, to the holder's list and order. Cards reach providers and staff through
 * callbacks that read the other two holders at the moment of the call. The layout must be built
 * before the first render().
 */
#include "features/master_data/store/ui/stores_screen.h"

#include "core/blocs/launch.h"
#include "core/routes/app_router.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/master_data/providers/blocs/provider_list_cubit.h"
#include "features/master_data/staff/staff.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/master_data/store/ui/store_card.h"
#include "features/master_data/store/ui/store_form.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <set>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

StoresScreen::StoresScreen(AppRouter &router, std::shared_ptr<StoreCubit> stores,
                           std::shared_ptr<ProviderListCubit> providers, std::shared_ptr<StaffCubit> staff,
                           QWidget *parent)
    : QWidget(parent),
      m_router(router),
      m_stores(std::move(stores)),
      m_providers(std::move(providers)),
      m_staff(std::move(staff))
{
    setObjectName(u"storesScreen"_s);
    setProperty(kKorvanRoleProperty, kRolePage);
    // A QWidget subclass does not paint a style sheet's background unless this is set.
    setAttribute(Qt::WA_StyledBackground);
    buildLayout();
    // Connected before the loads start, so none of their changes is missed. Only this holder
    // causes a redraw: the staff counts on the cards come from its state, not from the staff
    // holder.
    connect(m_stores.get(), &StateHolder::changed, this, [this] { render(); });
    // The screen reads the stores again when it starts, and the staff its sheet offers.
    launch(m_stores->loadStores());
    launch(m_staff->loadAllStaff());
    render();
}

StoresScreen::~StoresScreen() = default;

void StoresScreen::buildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = new PageAppBar(
        kTitle, [this] { goBack(); }, this);
    outer->addWidget(m_appBar);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    outer->addLayout(column, 1);

    m_error = new PlainLabel(this);
    m_error->setObjectName(u"storesError"_s);
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    m_body = new QStackedWidget(this);
    m_loading = new QWidget(m_body);
    auto *centre = new QVBoxLayout(m_loading);
    centre->addWidget(new ProgressSpinner(40, KorvanThemeContext::of(this).accent(), m_loading), 0, Qt::AlignCenter);
    m_body->addWidget(m_loading);

    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(u"storesList"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(scroll);
    m_cardColumn = new QVBoxLayout(m_list);
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(10);
    // The closing stretch keeps a short list at the top. render() inserts cards by position in
    // front of it.
    m_cardColumn->addStretch();
    scroll->setWidget(m_list);
    // The second page of the stack, which render() selects by index 1.
    m_body->addWidget(scroll);
    column->addWidget(m_body, 1);

    auto *footer = new QHBoxLayout;
    footer->addStretch();
    m_newStore = new QPushButton(u"Nuovo Negozio"_s, this);
    m_newStore->setObjectName(u"storesNewStore"_s);
    m_newStore->setAutoDefault(false);
    footer->addWidget(m_newStore);
    column->addLayout(footer);

    // Needs the button and the error label, so it runs after both are made, and again on each
    // theme change.
    restyle();
    followKorvanTheme(*this, [this] { restyle(); });
    connect(m_newStore, &QPushButton::clicked, this, [this] { openForm(std::nullopt); });
}

void StoresScreen::restyle()
{
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    m_newStore->setIcon(korvanIcon(KorvanIcon::store, theme.theme().elevatedButton.foreground));
    QPalette error = m_error->palette();
    error.setColor(QPalette::WindowText, theme.theme().scheme.error);
    m_error->setPalette(error);
}

void StoresScreen::render()
{
    const StoreState &state = m_stores->state();
    // A failed load or save keeps the list it had, under the failure's text.
    m_error->setVisible(state.status == StoreStatus::failure);
    m_error->setText(state.errorMessage.value_or(QString()));
    // The cards stay in place behind the spinner. Removing them would lose the unsaved ticks each
    // card keeps for its sheets.
    if (state.status == StoreStatus::loading) {
        m_body->setCurrentWidget(m_loading);
        return;
    }
    std::set<QString> shown;
    int position = 0;
    for (const StoreModel &store : state.stores) {
        const QString id = store.id.value_or(QString());
        shown.insert(id);
        // A missing key gives a null pointer, which means the store has no card yet.
        StoreCard *card = m_cards.value(id);
        if (!card) {
            // The callbacks hold the shared holders, not the screen, and read the lists when
            // called, so a sheet opened later offers what is loaded by then.
            card = new StoreCard({.stores = m_stores,
                                  .allProviders = [providers = m_providers] { return providers->state().allProviders; },
                                  .allStaff = [staff = m_staff] { return staff->state().allStaff; },
                                  .linksSaved = [staff = m_staff] { launch(staff->loadAllStaff()); }},
                                 m_list);
            connect(card, &StoreCard::editRequested, this, [this](const StoreModel &edited) { openForm(edited); });
            m_cards.insert(id, card);
        }
        // Reused cards are refreshed too; with the same id, a card keeps its ticks.
        card->setStore(store, int(state.staffOf(id).size()));
        // In the holder's order; a card already in its place is left alone.
        if (m_cardColumn->indexOf(card) != position) {
            // A new card has index -1 and is simply inserted. For cards A, B, C and the new order
            // C, A, B, only C moves, from 2 to 0; A and B are then already at 1 and 2.
            m_cardColumn->removeWidget(card);
            m_cardColumn->insertWidget(position, card);
        }
        ++position;
    }
    // Drops the cards whose store has left the list; the loop above has pushed them behind the
    // ones still shown.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (shown.count(it.key())) {
            ++it;
            continue;
        }
        // Deleted later, not at once, because cards save through the same holder and this render
        // may be running inside a call from the card. Erasing the entry right away keeps a later
        // render from reusing it.
        it.value()->deleteLater();
        it = m_cards.erase(it);
    }
    m_body->setCurrentIndex(1);
}

void StoresScreen::openForm(const std::optional<StoreModel> &store)
{
    // One form at a time: a request made while another form is open is ignored.
    if (m_form)
        return;
    auto *form = new StoreForm(m_stores, m_providers, store, this);
    deleteOnClose(form);
    m_form = form;
    // open() returns at once, unlike exec(), so the list behind the form goes on following the
    // holder.
    form->open();
}

QToolButton *StoresScreen::backButton() const
{
    return m_appBar->backButton();
}

StoreForm *StoresScreen::openStoreForm() const
{
    return m_form;
}

// Walks the layout rather than m_cards, because the layout holds the order on screen. The stretch
// item has no widget, so the cast gives null and it is skipped.
std::vector<StoreCard *> StoresScreen::cards() const
{
    std::vector<StoreCard *> inOrder;
    for (int index = 0; index < m_cardColumn->count(); ++index) {
        if (auto *card = qobject_cast<StoreCard *>(m_cardColumn->itemAt(index)->widget()))
            inOrder.push_back(card);
    }
    return inOrder;
}

// Back to the page that opened this one, else to the registers' hub.
void StoresScreen::goBack()
{
    if (!m_router.pop())
        m_router.go(u"/master-data"_s);
}

} // namespace korvan
