/*
 * Lays out the ticket page and keeps it in step with the shared list holder. User actions go to
 * the holder as filter changes or loads, and its changed signal comes back to render(), which
 * picks one of four body pages and updates the bar, the chips and the list. Typed searches pass
 * through a debouncer first, so each path that sends or clears the search at once must drop the
 * pending one. The page keeps little state of its own: the last search term seen and whether to
 * reload when it is shown again.
 */
#include "features/tickets/ui/ticket_list_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/utils/debouncer.h"
#include "core/widgets/floating_button.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/tickets/blocs/ticket_list_cubit.h"
#include "features/tickets/ui/ticket_icons.h"
#include "features/tickets/ui/ticket_status_chips.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Positions in m_body. The constructor inserts the pages in this order, and render() and
// bodyShown() select by these numbers, so a new page needs its constant and its insertion to
// agree.
constexpr int kBusyPage = 0;
constexpr int kFailurePage = 1;
constexpr int kListPage = 2;
constexpr int kEmptyPage = 3;

} // namespace

TicketListScreen::TicketListScreen(std::shared_ptr<TicketListCubit> cubit, std::shared_ptr<Clock> clock,
                                   Actions actions, QWidget *parent)
    : QWidget(parent),
      m_cubit(std::move(cubit)),
      m_debounce(std::make_unique<Debouncer>(kSearchDelay, clock)),
      m_actions(std::move(actions))
{
    setObjectName(u"ticketListScreen"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new PageAppBar(u"Assistenza & Riparazioni"_s, {}, this);
    // Created with an empty icon, as the ink depends on the theme; paintBarIcons fills it in
    // below.
    m_resetAction = bar->addIconAction(u"resetFiltersAction"_s, u"Azzera filtri"_s, QIcon());
    connect(m_resetAction, &QToolButton::clicked, this, &TicketListScreen::resetAllFilters);
    auto *refresh = bar->addIconAction(u"refreshTicketsButton"_s, u"Aggiorna"_s, QIcon());
    connect(refresh, &QToolButton::clicked, this, [this] { launch(m_cubit->loadTickets(true)); });
    // Kept for its place in the bar; filters beyond the chips are not offered.
    auto *filters = bar->addIconAction(u"filterListButton"_s, u"Filtri"_s, QIcon());
    // Drawn in the theme the screen is shown in (it is built before it joins the window), again at every switch.
    const auto paintBarIcons = [this, bar, refresh, filters] {
        const QColor ink = KorvanThemeContext::of(bar).theme().scheme.onSurface;
        m_resetAction->setIcon(ticketIcon(TicketIcon::filterOff, ink));
        refresh->setIcon(korvanIcon(KorvanIcon::refresh, ink));
        filters->setIcon(ticketIcon(TicketIcon::filterList, ink));
    };
    paintBarIcons();
    followKorvanTheme(*bar, paintBarIcons);
    outer->addWidget(bar);
    outer->addWidget(buildSearchRow());

    m_chips = new TicketStatusChips(this);
    connect(m_chips, &TicketStatusChips::statusChosen, this,
            [this](TicketStatus status) { m_cubit->updateFilters({.statusFilter = status}); });
    // Clearing has a flag of its own, so an update that only names another field, such as the
    // search text, is not a request to clear the status.
    connect(m_chips, &TicketStatusChips::statusCleared, this,
            [this] { m_cubit->updateFilters({.clearStatus = true}); });
    connect(m_chips, &TicketStatusChips::resetAsked, this, &TicketListScreen::resetAllFilters);
    outer->addWidget(m_chips);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setObjectName(u"ticketListDivider"_s);
    outer->addWidget(divider);

    auto *body = new QWidget(this);
    m_body = new QStackedLayout(body);
    // Inserted in rising order: QStackedLayout appends when the index is past the end, so a
    // different order would give the pages other numbers than their constants.
    m_body->insertWidget(kBusyPage, centredProgressSpinner(40, body));
    m_body->insertWidget(kFailurePage, buildFailureView());
    m_list = new TicketList(m_cubit, m_actions.list, body);
    m_body->insertWidget(kListPage, m_list);
    m_body->insertWidget(kEmptyPage, buildEmptyView());
    outer->addWidget(body, 1);
    QScrollBar *scroll = m_list->scrollArea()->verticalScrollBar();
    // Connected to the list's own scroll bar, so dragging, the wheel and the keyboard all lead to
    // the same check.
    connect(scroll, &QScrollBar::valueChanged, this, &TicketListScreen::loadMoreNearEnd);

    m_new = new QPushButton(u"Nuovo Ticket"_s, this);
    m_new->setObjectName(u"newTicketButton"_s);
    m_new->setIcon(korvanIcon(KorvanIcon::add, QColor(0xFF1F1F1F)));
    m_new->setCursor(Qt::PointingHandCursor);
    m_new->setStyleSheet(u"QPushButton { background: #FF9800; color: #1F1F1F; font-weight: bold; border: none;"
                         " border-radius: 16px; padding: 12px 20px; } QPushButton:hover { background: #FB8C00; }"_s);
    connect(m_new, &QPushButton::clicked, this, [this] {
        if (!m_actions.newTicket)
            return;
        // A copy: the page that holds the action may close while its picker waits.
        const auto newTicket = m_actions.newTicket;
        // The call may run for as long as the picker is open, and the screen can be destroyed
        // meanwhile; the guarded pointer is checked before the member is written.
        const QPointer<TicketListScreen> self = this;
        if (newTicket(this) && self)
            m_refreshOnReturn = true;
    });
    // The button is in no layout: it floats above the page, so its place is kept by this helper.
    FloatingButtonPlacement::keepOnTop(m_new, this);

    // Taken over before the first render(), which would otherwise see the holder's existing term
    // as a change. setText does not emit textEdited, so filling the field starts no search.
    m_lastSearchTerm = m_cubit->state().searchTerm;
    m_search->setText(m_lastSearchTerm.value_or(QString()));
    // The holder is shared and can outlive the screen; with this as context, the connection ends
    // when the screen is destroyed.
    connect(m_cubit.get(), &StateHolder::changed, this, &TicketListScreen::render);
    render();
}

// A search still waiting holds a pointer to this screen, so it is dropped before the members go.
// The destructor is defined here because the unique_ptr needs the complete Debouncer, which the
// header only declares.
TicketListScreen::~TicketListScreen()
{
    m_debounce->dispose();
}

QWidget *TicketListScreen::buildSearchRow()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 12, 16, 4);
    m_search = new QLineEdit(row);
    m_search->setObjectName(u"ticketSearchField"_s);
    m_search->setPlaceholderText(u"Cerca per cliente, richiesta o riferimento..."_s);
    auto *find = new QAction(m_search);
    m_search->addAction(find, QLineEdit::LeadingPosition);
    auto *clear = new QAction(u"Cancella"_s, m_search);
    clear->setObjectName(u"clearSearchAction"_s);
    m_search->addAction(clear, QLineEdit::TrailingPosition);
    // Drawn in the placeholder's colour of the theme shown, again at every change of theme.
    const auto paintIcons = [this, find, clear] {
        const QColor ink = m_search->palette().color(QPalette::PlaceholderText);
        find->setIcon(korvanIcon(KorvanIcon::search, ink));
        clear->setIcon(korvanIcon(KorvanIcon::close, ink));
    };
    paintIcons();
    followKorvanTheme(*m_search, paintIcons);
    // The pending search goes first, or it would fire after the filter is cleared and send a
    // second update with the empty text.
    connect(clear, &QAction::triggered, this, [this] {
        m_debounce->dispose();
        m_search->clear();
        m_cubit->updateFilters({.clearSearch = true});
    });
    // textEdited reports only the user's typing. The clear() calls in render(), resetAllFilters()
    // and the clear action therefore do not come back here as new searches.
    connect(m_search, &QLineEdit::textEdited, this, [this] { m_debounce->run([this] { sendSearch(); }); });
    // Enter sends at once; without dropping the waiting search the same text would be sent again
    // when the delay ends.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        m_debounce->dispose();
        sendSearch();
    });
    line->addWidget(m_search);
    return row;
}

// The error text stays empty here; render() fills it before it shows this page.
QWidget *TicketListScreen::buildFailureView()
{
    auto *view = new QWidget(this);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    const QColor red = KorvanThemeContext::of(this).theme().scheme.error;
    auto *icon = new PlainLabel(view);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(korvanIconPixmap(KorvanIcon::error, 48, red));
    m_errorText = new PlainLabel(view);
    m_errorText->setObjectName(u"ticketListError"_s);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setStyleSheet(u"color: %1;"_s.arg(red.name()));
    auto *retry =
        new QPushButton(korvanIcon(KorvanIcon::refresh, palette().color(QPalette::ButtonText)), u"Riprova"_s, view);
    retry->setObjectName(u"retryTicketsButton"_s);
    connect(retry, &QPushButton::clicked, this, [this] { launch(m_cubit->loadTickets(true)); });
    column->addWidget(icon);
    column->addWidget(m_errorText);
    column->addWidget(retry, 0, Qt::AlignCenter);
    column->addStretch(1);
    return view;
}

// One view serves two cases, an empty list and filters that match nothing; render() sets its icon,
// text and reset button for the case at hand.
QWidget *TicketListScreen::buildEmptyView()
{
    auto *view = new QWidget(this);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    m_emptyIcon = new PlainLabel(view);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    m_emptyText = new PlainLabel(view);
    m_emptyText->setObjectName(u"ticketListEmptyText"_s);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setStyleSheet(u"color: gray;"_s);
    m_emptyReset = new QPushButton(ticketIcon(TicketIcon::filterOff, palette().color(QPalette::ButtonText)),
                                   u"Azzera filtri"_s, view);
    m_emptyReset->setObjectName(u"emptyResetFiltersButton"_s);
    connect(m_emptyReset, &QPushButton::clicked, this, &TicketListScreen::resetAllFilters);
    column->addWidget(m_emptyIcon);
    column->addWidget(m_emptyText);
    column->addWidget(m_emptyReset, 0, Qt::AlignCenter);
    column->addStretch(1);
    return view;
}

// Safe to call at any state change, as it derives everything from the holder's current state. The
// order of the tests matters: tickets already loaded win over both loading and an error, so a
// refresh or a failed load keeps the list in view, and the wheel and the failure page appear only
// when there is nothing to show.
void TicketListScreen::render()
{
    const TicketListState &state = m_cubit->state();
    const bool active = state.hasActiveFilters();
    m_resetAction->setVisible(active);
    m_chips->showFilters(state.statusFilter, active);
    // A filter emptied elsewhere (a reset) empties the field that still shows the old words.
    if (state.searchTerm != m_lastSearchTerm) {
        m_lastSearchTerm = state.searchTerm;
        // Only a removed term touches the field. If "ros" was sent and the user has typed on to
        // "rossi", the state changing to "ros" must not overwrite the longer text.
        if ((!state.searchTerm || state.searchTerm->isEmpty()) && !m_search->text().isEmpty())
            m_search->clear();
    }
    if (state.isLoading && state.tickets.empty()) {
        m_body->setCurrentIndex(kBusyPage);
    } else if (!state.errorMessage.isEmpty() && state.tickets.empty()) {
        m_errorText->setText(state.errorMessage);
        m_body->setCurrentIndex(kFailurePage);
    } else if (!state.tickets.empty()) {
        // The rows are brought up to date before the page is switched, so the list does not come
        // up with its old content.
        m_list->render();
        m_body->setCurrentIndex(kListPage);
    } else {
        const QColor grey(0x9E, 0x9E, 0x9E);
        m_emptyIcon->setPixmap(ticketIconPixmap(active ? TicketIcon::filterOff : TicketIcon::inbox, 64, grey));
        m_emptyText->setText(active ? u"Nessun ticket trovato con i filtri selezionati."_s
                                    : u"Nessun ticket trovato."_s);
        m_emptyReset->setVisible(active);
        m_body->setCurrentIndex(kEmptyPage);
    }
    // The hidden list is rendered too, so its rows and selection bar do not keep tickets the state
    // has dropped. The list page is left out because its branch has already done it.
    if (m_body->currentIndex() != kListPage)
        m_list->render();
}

QString TicketListScreen::bodyShown() const
{
    switch (m_body->currentIndex()) {
    case kBusyPage:
        return u"busy"_s;
    case kFailurePage:
        return u"error"_s;
    case kListPage:
        return u"list"_s;
    default:
        return u"empty"_s;
    }
}

void TicketListScreen::sendSearch()
{
    m_cubit->updateFilters({.searchTerm = m_search->text()});
}

// With a maximum of 1000 the next page is asked for from 800 on. When the whole range is under 200
// px every position qualifies, and one scroll can ask many times, once per change of value.
void TicketListScreen::loadMoreNearEnd()
{
    const QScrollBar *scroll = m_list->scrollArea()->verticalScrollBar();
    if (scroll->value() >= scroll->maximum() - kNextPageWithin)
        launch(m_cubit->loadTickets());
}

// The pending search is dropped before the reset, or the words typed just before it would come
// back as a filter. The field is emptied here directly, which also covers text that was never sent
// and so never became part of the state.
void TicketListScreen::resetAllFilters()
{
    m_debounce->dispose();
    m_search->clear();
    m_cubit->resetFilters();
}

void TicketListScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first showing finds the flag unset and loads nothing. It is cleared before the load
    // starts, so one new ticket causes one refresh however often the page is shown afterwards.
    if (m_refreshOnReturn) {
        m_refreshOnReturn = false;
        launch(m_cubit->loadTickets(true));
    }
}

} // namespace korvan
