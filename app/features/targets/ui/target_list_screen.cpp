/*
 * Builds the header and a stack of four pages, then keeps both in step with two cubits. A change
 * in the targets' state runs render(), which picks the page and may refill the cards, and a change
 * in the stores' state runs renderStores(), which refills the selector. The selector, the refresh
 * and retry buttons and the pull gesture only start a load on the cubit; its outcome comes back
 * through the state. Each card hands opening and editing to the caller's actions, while deleting
 * is done here by confirmDelete().
 */
#include "features/targets/ui/target_list_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/utils/italian_format.h"
#include "core/widgets/beside_or_under.h"
#include "core/widgets/dialogs/confirm_dialog.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/pull_to_refresh.h"
#include "core/widgets/snack_bar.h"
#include "features/master_data/store/blocs/store_cubit.h"
#include "features/targets/blocs/target_list_cubit.h"
#include "features/targets/ui/centred_notice.h"
#include "features/targets/ui/target_list_card.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// These are positions in m_pages, used both to insert a page and to show it. The constructor must
// insert them in ascending order, since an index beyond the current count only appends: kListPage
// inserted first would land at 0.
constexpr int kBusyPage = 0;
constexpr int kFailurePage = 1;
constexpr int kEmptyPage = 2;
constexpr int kListPage = 3;
// The width that puts the header on one line: 900 is side by side, 899 is stacked.
constexpr int kWideFrom = 900;

} // namespace

// The cubit must not be null, while the stores may be, which leaves the selector hidden.
TargetListScreen::TargetListScreen(std::shared_ptr<TargetListCubit> cubit, std::shared_ptr<StoreCubit> stores,
                                   Actions actions, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_stores(std::move(stores)), m_actions(std::move(actions))
{
    setObjectName(u"targetListScreen"_s);
    auto *outer = new QVBoxLayout(this);
    m_header = new QBoxLayout(QBoxLayout::LeftToRight);
    auto *titles = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    auto *mark = new PlainLabel(this);
    mark->setObjectName(u"targetListTitleIcon"_s);
    setThemedIconPixmap(*mark, KorvanIcon::trackChanges, 24,
                        [](const KorvanThemeContext &theme) { return theme.primary(); });
    titleRow->addWidget(mark);
    auto *title = new MarkupLabel(u"<span style='font-size:20px'><b>Obiettivi & Target</b></span>"_s, this);
    title->setObjectName(u"targetListTitle"_s);
    title->setWordWrap(true);
    titleRow->addWidget(title, 1);
    titles->addLayout(titleRow);
    auto *subtitle = new PlainLabel(u"Gestione e avanzamento delle quote mensili di vendita"_s, this);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    m_store = new QComboBox(this);
    m_store->setObjectName(u"targetListStoreSelector"_s);
    m_store->setMinimumWidth(180);
    // activated comes only from a choice by the user, so the setCurrentIndex() calls in render()
    // and renderStores() start no load.
    connect(m_store, &QComboBox::activated, this,
            [this](int index) { launch(m_cubit->loadTargets(m_store->itemData(index).toString())); });
    auto *refresh = new QToolButton(this);
    refresh->setObjectName(u"refreshTargetsButton"_s);
    refresh->setToolTip(u"Aggiorna"_s);
    refresh->setAutoRaise(true);
    refresh->setIcon(korvanIcon(KorvanIcon::refresh, KorvanThemeContext::of(this).theme().scheme.primary));
    connect(refresh, &QToolButton::clicked, this, [this] { launch(m_cubit->loadTargets()); });
    auto *add = new QPushButton(u"Nuovo Target"_s, this);
    add->setObjectName(u"newTargetButton"_s);
    setButtonTextIcon(*add, KorvanIcon::add);
    connect(add, &QPushButton::clicked, this, [this] { m_actions.newTarget(); });
    // Narrow: the controls go under the title, the selector taking the free width, and the buttons under the
    // selector when the width cannot hold all three.
    auto *buttons = new QWidget(this);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addWidget(refresh);
    buttonRow->addWidget(add);
    m_header->addLayout(titles, 1);
    auto *controls = new BesideOrUnder(m_store, buttons, 0, 0, BesideOrUnder::Trail::natural, this);
    // Wide, the titles, the selector and the buttons share one line, the selector shown or not.
    controls->askForBeside();
    m_header->addWidget(controls);
    outer->addLayout(m_header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    outer->addWidget(divider);

    auto *body = new QWidget(this);
    outer->addWidget(body, 1);
    m_pages = new QStackedLayout(body);
    m_pages->insertWidget(kBusyPage, centredProgressSpinner(40, body));
    const CentredNotice failure = centredNotice(
        body, NoticeGlyph{KorvanIcon::error, KorvanThemeContext::of(this).theme().scheme.error}, new PlainLabel(body),
        u"targetListError"_s, u"Riprova"_s, [this] { launch(m_cubit->loadTargets()); });
    // Kept so that render() can put in the message of the latest failure.
    m_error = failure.text;
    setButtonTextIcon(*failure.button, KorvanIcon::refresh);
    m_pages->insertWidget(kFailurePage, failure.page);
    const CentredNotice empty =
        centredNotice(body, NoticeGlyph{KorvanIcon::trackChanges, KorvanThemeContext::of(this).primary()},
                      new MarkupLabel(u"<b>Nessun target configurato</b>"
                                      u"<br>Definisci gli obiettivi mensili del negozio e assegnali agli addetti."_s,
                                      body),
                      u"targetListEmpty"_s, u"Crea Primo Target"_s, [this] { m_actions.newTarget(); });
    setButtonTextIcon(*empty.button, KorvanIcon::add);
    m_pages->insertWidget(kEmptyPage, empty.page);
    auto *scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so cards have to wrap or shrink; whatever
    // stays wider is cut off without a bar.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    m_list = new QVBoxLayout(content);
    m_list->setSpacing(12);
    scroll->setWidget(content);
    // The task is returned to the pull widget rather than launched, and the callback holds the
    // cubit itself, not the screen.
    m_pull = new PullToRefresh(scroll, [cubit = m_cubit] { return cubit->loadTargets(); });
    m_pages->insertWidget(kListPage, scroll);

    // With the screen as context, both connections end with it, even if the shared cubits live on.
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    if (m_stores)
        connect(m_stores.get(), &StateHolder::changed, this, [this] { renderStores(); });
    // The selector is filled first because render() looks up the selected store among its entries.
    // Both run once by hand, as the signals only tell of later changes.
    renderStores();
    render();
}

void TargetListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_header->setDirection(width() >= kWideFrom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void TargetListScreen::renderStores()
{
    const std::vector<StoreModel> stores = m_stores ? m_stores->state().stores : std::vector<StoreModel>();
    // With fewer than two stores there is nothing to choose, but the hidden box is still filled so
    // that the lookups work.
    m_store->setVisible(stores.size() >= 2);
    m_store->clear();
    m_store->addItem(u"Tutti i negozi"_s, QString());
    for (const StoreModel &store : stores)
        m_store->addItem(store.name, store.id.value_or(QString()));
    // Clearing the box lost its selection, so it is taken again from the cubit. With the entries
    // all, A and B, a selected B gives 2; a store that is not listed gives -1, which becomes 0,
    // the entry for all stores.
    const int selected = m_store->findData(m_cubit->state().selectedStoreId.value_or(QString()));
    m_store->setCurrentIndex(std::max(selected, 0));
}

void TargetListScreen::render()
{
    const TargetListState &state = m_cubit->state();
    const int selected = m_store->findData(state.selectedStoreId.value_or(QString()));
    m_store->setCurrentIndex(std::max(selected, 0));
    // The status picks the page only while there are no rows. With rows, the list is shown even
    // during a load or after an error.
    if (state.rows.empty()) {
        if (state.status == ListStatus::loading) {
            m_pages->setCurrentIndex(kBusyPage);
        } else if (state.status == ListStatus::error) {
            m_error->setText(state.error.isEmpty() ? u"Errore nel caricamento dei target"_s : state.error);
            m_pages->setCurrentIndex(kFailurePage);
        } else {
            m_pages->setCurrentIndex(kEmptyPage);
        }
        return;
    }
    // A load or a failure that still holds targets leaves the list as it is.
    if (state.status == ListStatus::ready || m_list->count() == 0)
        fillList();
    m_pages->setCurrentIndex(kListPage);
}

// Rebuilds all the cards from the current state; render() calls it only when there are rows.
void TargetListScreen::fillList()
{
    emptyLayoutLater(*m_list);
    const TargetListState &state = m_cubit->state();
    for (const TargetModel &target : state.rows) {
        std::optional<TargetProgressModel> progress;
        // Without an id or an entry in the map the progress stays empty, and the card falls back
        // to showing the quotas.
        if (target.id && state.progressMap.contains(*target.id))
            progress = state.progressMap.value(*target.id);
        // The callbacks hold their own copy of the target, because the cubit can replace its rows
        // while the card is still on screen.
        m_list->addWidget(new TargetListCard(target, progress,
                                             {.open = [this, target] { m_actions.openTarget(target); },
                                              .edit = [this, target] { m_actions.editTarget(target); },
                                              .remove = [this, target] { launch(confirmDelete(target)); }},
                                             m_list->parentWidget()));
    }
    // The stretch keeps a few cards at the top instead of spreading them over the height. It is a
    // layout item too: three targets add four items.
    m_list->addStretch(1);
}

// The target is taken by value so that it lives in the coroutine: the card that asked, with its
// own copy, may be replaced while the deletion is awaited.
QCoro::Task<> TargetListScreen::confirmDelete(TargetModel target)
{
    const QString month = formatMonthYear(target.startDay.date());
    const bool confirmed = ConfirmDialog::ask(
        this, {.title = u"Elimina Target"_s,
               .text = u"Sei sicuro di voler eliminare il target di \"%1\"?\nVerranno eliminati anche tutti i target "
                       u"individuali assegnati agli addetti per questo mese."_s.arg(month),
               .confirmLabel = u"Elimina"_s,
               .destructive = true,
               .titleIcon = DialogTitleIcon{.icon = KorvanIcon::warning,
                                            .colour = KorvanThemeContext::of(this).theme().scheme.error}});
    if (!confirmed || !target.id)
        co_return;
    // The screen can be destroyed during the await, so no member may be touched afterwards until
    // alive is checked. The local shared pointer keeps the cubit, and the error read from it
    // below, alive until then.
    QPointer<TargetListScreen> alive(this);
    std::shared_ptr<TargetListCubit> cubit = m_cubit;
    const bool deleted = co_await cubit->deleteTarget(*target.id);
    if (!alive)
        co_return;
    // A failed deletion comes back as false, with its text in the cubit's state. The cards are not
    // touched here: they change only when the cubit emits a new state.
    if (deleted)
        SnackBar::show(window(), u"Target eliminato."_s, kSnackGreen);
    else
        SnackBar::show(window(),
                       cubit->state().error.isEmpty() ? u"Errore durante l'eliminazione del target"_s
                                                      : cubit->state().error,
                       kSnackRed);
}

} // namespace korvan
