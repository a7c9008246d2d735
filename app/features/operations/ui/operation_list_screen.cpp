/*
 * Builds the page once, then redraws it from the cubit's state whenever the cubit reports a
 * change. User input takes the other way round: buttons, search, scrolling and filters launch a
 * cubit operation, and the cards follow when the state changes. Only the selection is kept here,
 * so toggling it redraws without the cubit. A single row model feeds both the wide grid and the
 * narrow list, and the window width decides which is shown. Construction order matters: the
 * widgets, the row model and the search timer must exist before the first render or click uses
 * them.
 */
#include "features/operations/ui/operation_list_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/time/clock.h"
#include "core/widgets/card_list_view.h"
#include "core/widgets/floating_button.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/pull_to_refresh.h"
#include "features/operations/blocs/operation_list_cubit.h"
#include "features/operations/ui/operation_active_filters_bar.h"
#include "features/operations/ui/operation_list_icons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Around the cards of the narrow list, and between its last card and the progress wheel under it.
constexpr int kColumnMargin = 12;
// These values are the indexes of m_content, so they must keep the order in which the constructor
// adds the four pages.
enum ContentPage { kBusyPage, kEmptyPage, kWidePage, kNarrowPage };

// An icon drawn in the ink of the theme in force.
using IconOf = std::function<QIcon(const QColor &ink)>;

IconOf inked(KorvanIcon icon)
{
    return [icon](const QColor &ink) { return korvanIcon(icon, ink); };
}

IconOf inked(OperationListIcon icon)
{
    return [icon](const QColor &ink) { return operationListIcon(icon, ink); };
}

// The painter looks up the theme's ink each time it runs: once here for the first icon, then again
// whenever followKorvanTheme calls it. The button's parent owns it.
QToolButton *barButton(const QString &name, const QString &tip, IconOf iconOf, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(plainToolTip(tip));
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    const auto paint = [button, iconOf = std::move(iconOf)] {
        button->setIcon(iconOf(KorvanThemeContext::of(button).primaryText()));
    };
    followKorvanTheme(*button, paint);
    paint();
    return button;
}

} // namespace

OperationListScreen::OperationListScreen(std::shared_ptr<OperationListCubit> cubit,
                                         std::optional<OperationFilterParams> initialFilters,
                                         std::shared_ptr<Clock> clock, Actions actions, QWidget *parent)
    : QWidget(parent),
      m_cubit(std::move(cubit)),
      m_initialFilters(std::move(initialFilters)),
      m_clock(std::move(clock)),
      m_actions(std::move(actions))
{
    setObjectName(u"operationListScreen"_s);
    setProperty(kKorvanRoleProperty, kRolePage);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bars = new QStackedWidget(this);
    // The app bar must be added first: renderBars picks index 0 for it and index 1 for the
    // selection bar.
    m_bars->addWidget(buildAppBar());
    m_bars->addWidget(buildSelectionBar());
    m_bars->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(m_bars);
    m_filterBar = new OperationActiveFiltersBar(
        {.clearAll = [this] { clearAll(); },
         .clearType =
             [this] {
                 launch(m_cubit->updateFilters({.clearCategory = true, .clearDetailType = true, .clearSubType = true}));
             },
         .clearStaff = [this] { launch(m_cubit->updateFilters({.clearStaff = true})); },
         .clearRange = [this] { launch(m_cubit->updateFilters({.clearRange = true})); },
         .clearSearch =
             [this] {
                 // Clearing from code does not emit textEdited, so it starts no new search.
                 // Stopping the timer drops a search still waiting, and clearText then removes the
                 // term from the filters.
                 m_search->clear();
                 m_searchTimer->stop();
                 launch(m_cubit->updateFilters({.clearText = true}));
             }},
        this);
    column->addWidget(m_filterBar);
    m_content = new QStackedWidget(this);
    // Added in the order of ContentPage. The wide view must also be built before the narrow one,
    // because it creates the row model that both views use.
    m_content->addWidget(centredProgressSpinner(40, m_content));
    m_content->addWidget(buildEmptyView());
    m_content->addWidget(buildWideView());
    m_content->addWidget(buildNarrowView());
    column->addWidget(m_content, 1);
    column->addWidget(buildFooter());

    // Over the cards, above the footer, and lifted above a snack bar while one is shown.
    m_add = new QPushButton(m_content);
    // The button is a child of m_content but not one of its pages, so it stays in place while the
    // stack switches between them.
    m_add->setObjectName(u"operationAddButton"_s);
    m_add->setToolTip(u"Nuova operazione"_s);
    m_add->setAccessibleName(u"Nuova operazione"_s);
    m_add->setIcon(korvanIcon(KorvanIcon::add, Qt::white, 28));
    m_add->setIconSize(QSize(28, 28));
    m_add->setFixedSize(56, 56);
    m_add->setCursor(Qt::PointingHandCursor);
    const auto paintAdd = [this] {
        m_add->setStyleSheet(u"QPushButton { background: %1; border-radius: 16px; }"_s.arg(
            KorvanThemeContext::of(this).primary().name()));
    };
    followKorvanTheme(*m_add, paintAdd);
    paintAdd();
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_actions.newOperation)
            m_actions.newOperation(this);
    });
    FloatingButtonPlacement::keepOnTop(m_add, m_content, FloatingButtonPlacement::kWideMargin);

    // The text is read when the timer fires, not when the key is pressed, so the search uses what
    // the field holds at that moment.
    m_searchTimer = m_clock->createTimer([this] { launch(m_cubit->updateFilters({.text = m_search->text()})); });
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    // Cards and chips take their colours from the theme when they are made.
    followKorvanTheme(*this, [this] { render(); });
    // This first render runs before any load is asked for. It also sets m_shownWide, which
    // resizeEvent needs before it can notice a change of layout.
    render();
    // The layout is chosen by the width the page has once it is shown.
    QTimer::singleShot(0, this, [this] { open(); });
}

OperationListScreen::~OperationListScreen() = default;

QWidget *OperationListScreen::buildAppBar()
{
    m_appBar = new PageAppBar(u"Gestione Servizi"_s, {}, this);
    m_appBar->setObjectName(u"operationListAppBar"_s);
    m_search = new QLineEdit(m_appBar);
    m_search->setObjectName(u"operationSearchField"_s);
    m_search->setPlaceholderText(u"Cerca per cliente, nota o riferimento..."_s);
    m_search->setFrame(false);
    m_search->setMinimumWidth(260);
    m_search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_search->hide();
    // textEdited reports typing only, not setText or clear. That lets the page fill or empty the
    // field itself without starting the 400 ms delay.
    connect(m_search, &QLineEdit::textEdited, this, [this] { m_searchTimer->start(kSearchDelay); });
    m_appBar->addAction(m_search);
    m_searchToggle = barButton(
        u"operationSearchToggle"_s, u"Cerca"_s,
        [this](const QColor &ink) {
            // The painter asks isHidden, which reflects the field's own hide or show even while
            // the page is not yet on screen. It runs at once inside barButton, so the field must
            // already exist and be hidden by then.
            return korvanIcon(m_search->isHidden() ? KorvanIcon::search : KorvanIcon::close, ink);
        },
        m_appBar);
    connect(m_searchToggle, &QToolButton::clicked, this, [this] {
        if (!m_search->isVisible())
            return setSearchVisible(true);
        // Closing the search also drops its term: the waiting timer is stopped first, then the
        // field is emptied and the filter removed. The other filters are not part of this update.
        setSearchVisible(false);
        m_searchTimer->stop();
        m_search->clear();
        launch(m_cubit->updateFilters({.clearText = true}));
    });
    m_appBar->addAction(m_searchToggle);
    m_filterButton =
        barButton(u"operationFilterButton"_s, u"Filtri avanzati"_s, inked(OperationListIcon::filter), m_appBar);
    m_badge = new PlainLabel(m_filterButton);
    m_badge->setObjectName(u"operationFilterBadge"_s);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFixedSize(16, 16);
    m_badge->move(18, 0);
    m_badge->setStyleSheet(u"background: #E53935; color: white; border-radius: 8px; font-size: 10px;"
                           " font-weight: bold;"_s);
    connect(m_filterButton, &QToolButton::clicked, this, [this] { openFilters(); });
    m_appBar->addAction(m_filterButton);
    m_clearButton =
        barButton(u"operationClearFiltersButton"_s, u"Azzera filtri"_s, inked(OperationListIcon::filterOff), m_appBar);
    connect(m_clearButton, &QToolButton::clicked, this, [this] { clearAll(); });
    m_appBar->addAction(m_clearButton);
    QToolButton *refresh = barButton(u"operationRefreshButton"_s, u"Ricarica"_s, inked(KorvanIcon::refresh), m_appBar);
    connect(refresh, &QToolButton::clicked, this, [this] { launch(m_cubit->refreshCurrentPage()); });
    m_appBar->addAction(refresh);
    return m_appBar;
}

QWidget *OperationListScreen::buildSelectionBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(u"operationSelectionBar"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    const auto tintBar = [this, bar] {
        QColor tint = KorvanThemeContext::of(this).primary();
        // At 0.2 the alpha is 51 of 255, written as 33 in hex. HexArgb keeps it in the colour name
        // as #33rrggbb; the default name format would leave it out and give a solid bar.
        tint.setAlphaF(0.2f);
        bar->setStyleSheet(u"#operationSelectionBar { background: %1; }"_s.arg(tint.name(QColor::HexArgb)));
    };
    followKorvanTheme(*bar, tintBar);
    tintBar();
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 12, 4);
    QToolButton *close = barButton(u"operationSelectionClose"_s, u"Chiudi selezione"_s, inked(KorvanIcon::close), bar);
    connect(close, &QToolButton::clicked, this, [this] {
        // The selection belongs to the page, so emptying it needs a direct render; the cubit has
        // nothing to report.
        m_selected.clear();
        render();
    });
    m_selectionTitle = new PlainLabel(bar);
    m_selectionTitle->setObjectName(u"operationSelectionTitle"_s);
    applyTextStyle(*m_selectionTitle, KorvanThemeContext::of(this).titleLarge());
    // The bulk change of state is announced here but does nothing yet.
    QToolButton *bulk =
        barButton(u"operationBulkStatusButton"_s, u"Cambia Stato Massivo"_s, inked(KorvanIcon::edit), bar);
    row->addWidget(close);
    row->addWidget(m_selectionTitle, 1);
    row->addWidget(bulk);
    return bar;
}

// One page serves both the empty list and the filters that match nothing. Only its frame is made
// here; renderContent sets the icon, the text and the button's label each time the page is shown.
QWidget *OperationListScreen::buildEmptyView()
{
    auto *view = new QWidget(this);
    view->setObjectName(u"operationEmptyView"_s);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    m_emptyIcon = new PlainLabel(view);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    m_emptyText = new PlainLabel(view);
    m_emptyText->setObjectName(u"operationEmptyText"_s);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setStyleSheet(u"font-weight: bold;"_s);
    m_emptyButton = new QPushButton(view);
    m_emptyButton->setObjectName(u"operationEmptyButton"_s);
    connect(m_emptyButton, &QPushButton::clicked, this, [this] {
        // The choice is made at the click from the current state, by the same hasActiveFilters
        // test that renderContent uses for the label: with filters it clears them, without them it
        // reads again from the top in the layout in force.
        if (m_cubit->state().hasActiveFilters())
            clearAll();
        else if (isWide())
            launch(m_cubit->loadSpecificPageDesktop(1));
        else
            launch(m_cubit->loadNextPageMobile(true));
    });
    column->addWidget(m_emptyIcon);
    column->addWidget(m_emptyText);
    column->addWidget(m_emptyButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

QWidget *OperationListScreen::buildWideView()
{
    // The only creation of m_rows. buildCards hands it to both views, so a single setRows in
    // fillCards updates the grid and the list together.
    m_rows = new RecordTableModel<OperationListRow>(
        {{QString(), [](const OperationListRow &row) { return row.operation.reference; }}}, this);
    m_grid = buildCards(u"operationGridArea"_s, OperationCardDelegate::Shape::grid, m_gridCards);
    return m_grid;
}

// Makes a view over the shared rows and stores its delegate through the reference, in m_gridCards
// or m_columnCards. A tap opens or selects depending on the row, while a long press toggles the
// card in either case, which is how a selection begins.
CardListView *OperationListScreen::buildCards(const QString &name, OperationCardDelegate::Shape shape,
                                              OperationCardDelegate *&cards)
{
    auto *view = new CardListView(this);
    view->setObjectName(name);
    view->setModel(m_rows);
    cards = new OperationCardDelegate(m_rows, shape, view);
    view->setItemDelegate(cards);
    connect(cards, &OperationCardDelegate::tapped, this, &OperationListScreen::tap);
    connect(cards, &OperationCardDelegate::longPressed, this,
            [this](const QModelIndex &index) { toggle(m_rows->record(index.row()).id.value_or(QString())); });
    return view;
}

QWidget *OperationListScreen::buildFooter()
{
    m_footer = new QWidget(this);
    m_footer->setObjectName(u"operationPaginationFooter"_s);
    auto *row = new QHBoxLayout(m_footer);
    row->setContentsMargins(16, 6, 16, 6);
    m_footerRange = new PlainLabel(m_footer);
    m_footerRange->setObjectName(u"operationFooterRange"_s);
    row->addWidget(m_footerRange, 1);
    // The page argument is a function called at the click, so previous and next count from the
    // page current at that moment, not from the one current when the footer was built.
    const auto pageButton = [&](const QString &name, const QString &tip, KorvanIcon icon, auto page) {
        QToolButton *button = barButton(name, tip, inked(icon), m_footer);
        connect(button, &QToolButton::clicked, this,
                [this, page] { launch(m_cubit->loadSpecificPageDesktop(page())); });
        return button;
    };
    // Rounds up, so a part-filled page counts as one. If a page held 20 items, 40 items would give
    // 59 / 20 = 2 pages and 41 would give 60 / 20 = 3.
    const auto pages = [this] {
        const qint64 total = m_cubit->state().totalItems;
        return int((total + OperationListState::kPageSize - 1) / OperationListState::kPageSize);
    };
    m_firstPage = pageButton(u"operationFirstPage"_s, u"Prima pagina"_s, KorvanIcon::doubleArrowLeft, [] { return 1; });
    m_previousPage = pageButton(u"operationPreviousPage"_s, u"Pagina precedente"_s, KorvanIcon::arrowBack,
                                [this] { return m_cubit->state().currentPage - 1; });
    m_footerPage = new PlainLabel(m_footer);
    m_footerPage->setObjectName(u"operationFooterPage"_s);
    m_footerPage->setStyleSheet(u"font-weight: bold;"_s);
    m_nextPage = pageButton(u"operationNextPage"_s, u"Pagina successiva"_s, KorvanIcon::chevronRight,
                            [this] { return m_cubit->state().currentPage + 1; });
    m_lastPage = pageButton(u"operationLastPage"_s, u"Ultima pagina"_s, KorvanIcon::doubleArrowRight, pages);
    for (QWidget *item :
         std::initializer_list<QWidget *>{m_firstPage, m_previousPage, m_footerPage, m_nextPage, m_lastPage})
        row->addWidget(item);
    return m_footer;
}

QWidget *OperationListScreen::buildNarrowView()
{
    m_column = buildCards(u"operationListArea"_s, OperationCardDelegate::Shape::column, m_columnCards);
    m_more = centredProgressSpinner(24, m_column);
    m_more->setObjectName(u"operationListMore"_s);
    // The height is fixed now because fillCards reads it to reserve room under the last card.
    m_more->setFixedHeight(m_more->sizeHint().height());
    m_column->setFooter(m_more, kColumnMargin);
    connect(m_column->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { onNarrowScroll(value); });
    // The load is returned to PullToRefresh instead of being launched here, unlike the page's
    // other loads. The true argument is the one open also passes for a first read.
    m_pull = new PullToRefresh(m_column, [this] { return m_cubit->loadNextPageMobile(true); });
    return m_column;
}

// Gives the narrow list in both layouts, even while the grid is the one shown.
QAbstractScrollArea *OperationListScreen::listArea() const
{
    return m_column;
}

// Starts exactly one load. Filters given at construction take the place of the plain first read,
// so the list is not read unfiltered first.
void OperationListScreen::open()
{
    if (m_initialFilters && m_initialFilters->isNotEmpty())
        return applyInitialFilters();
    if (isWide())
        launch(m_cubit->loadSpecificPageDesktop(1));
    else
        launch(m_cubit->loadNextPageMobile(true));
}

// Needs m_initialFilters to be set, which open checks. The search term is put in the field only
// for show: setText does not start the timer, and the term reaches the cubit with the other
// filters in one call.
void OperationListScreen::applyInitialFilters()
{
    if (m_initialFilters->searchTerm && !m_initialFilters->searchTerm->isEmpty()) {
        m_search->setText(*m_initialFilters->searchTerm);
        setSearchVisible(true);
    }
    launch(m_cubit->applyFilterParams(*m_initialFilters));
}

// Changes only what is seen: the field, the title that gives way to it, and the toggle's icon and
// names. It neither clears the text nor touches the filters; callers that close the search do that
// themselves.
void OperationListScreen::setSearchVisible(bool visible)
{
    m_search->setVisible(visible);
    m_appBar->setTitle(visible ? QString() : u"Gestione Servizi"_s);
    const QColor ink = KorvanThemeContext::of(this).primaryText();
    // Set by hand because the painter given to barButton runs again only on a theme change. Both
    // pick the same icon for the same state of the field.
    m_searchToggle->setIcon(korvanIcon(visible ? KorvanIcon::close : KorvanIcon::search, ink));
    m_searchToggle->setToolTip(visible ? u"Chiudi ricerca"_s : u"Cerca"_s);
    m_searchToggle->setAccessibleName(m_searchToggle->toolTip());
    if (visible)
        m_search->setFocus();
}

void OperationListScreen::clearAll()
{
    // Stopped before anything else, or a search still waiting would send one more filter update
    // after the filters were cleared.
    m_searchTimer->stop();
    m_search->clear();
    setSearchVisible(false);
    launch(m_cubit->clearFilters());
}

void OperationListScreen::openFilters()
{
    if (!m_actions.showFilters)
        return;
    // The sheet starts from the filters in force and answers through the two callbacks. Both hold
    // this page, so they may be called only while it lives.
    m_actions.showFilters(
        this, m_cubit->state().toFilterParams(),
        [this](const OperationFilterParams &filters) { launch(m_cubit->applyFilterParams(filters)); },
        [this] { clearAll(); });
}

// remove returns false when the id was not selected, and only then is it inserted: a first call
// selects the card, a second deselects it. The chips are not redrawn, since a selection does not
// change the filters.
void OperationListScreen::toggle(const QString &id)
{
    if (!m_selected.remove(id))
        m_selected.insert(id);
    renderBars();
    renderContent();
}

void OperationListScreen::tap(const QModelIndex &index)
{
    // The row is a reference into the model, and both paths below may lead to the rows being
    // replaced. So toggle gets the copy of the id that value_or makes, and the opener gets its own
    // copy of the operation.
    const OperationListRow &row = m_rows->record(index.row());
    if (row.selectionMode)
        return toggle(row.id.value_or(QString()));
    if (m_actions.openOperation)
        m_actions.openOperation(OperationModel(row.operation));
}

void OperationListScreen::onNarrowScroll(int value)
{
    // The next page is asked for from nine tenths of the way down: with a maximum of 1000, from
    // 900 on. A maximum of 0 means that the cards fit without scrolling, and then nothing is
    // loaded from here.
    const int maximum = m_column->verticalScrollBar()->maximum();
    if (isWide() || maximum <= 0 || value < maximum * 9 / 10)
        return;
    launch(m_cubit->loadNextPageMobile());
}

void OperationListScreen::render()
{
    renderBars();
    renderFilterChips();
    renderContent();
}

void OperationListScreen::renderBars()
{
    const bool selecting = !m_selected.isEmpty();
    m_bars->setCurrentIndex(selecting ? 1 : 0);
    // A stacked widget sizes itself for its tallest page. Fixing the height to the current bar's
    // hint stops the taller bar from leaving a gap around the other.
    m_bars->setFixedHeight(m_bars->currentWidget()->sizeHint().height());
    m_selectionTitle->setText(QString::number(m_selected.size()) + u" selezionate"_s);
    m_add->setVisible(!selecting);
    const OperationListState &state = m_cubit->state();
    const bool active = state.hasActiveFilters();
    m_badge->setVisible(active);
    m_badge->setText(QString::number(state.activeFiltersCount()));
    m_clearButton->setVisible(active);
}

void OperationListScreen::renderFilterChips()
{
    const OperationListState &state = m_cubit->state();
    m_filterBar->setVisible(state.hasActiveFilters());
    if (state.hasActiveFilters())
        m_filterBar->render(state);
}

void OperationListScreen::renderContent()
{
    const OperationListState &state = m_cubit->state();
    // Records the layout being drawn, so that resizeEvent can tell when the width has crossed to
    // the other one.
    m_shownWide = isWide();
    // Until the grid's page has come, the rows of a widened list are no page to count.
    m_footer->setVisible(*m_shownWide && !state.operations.isEmpty() &&
                         state.operations.size() <= OperationListState::kPageSize);
    // The spinner appears only when there are no rows to show; a load that starts over existing
    // rows leaves them in view. With no rows and any other status, the empty page is shown.
    if (state.operations.isEmpty()) {
        const bool filtered = state.hasActiveFilters();
        if (state.status == ListStatus::loading)
            return m_content->setCurrentIndex(kBusyPage);
        const QColor grey = KorvanThemeContext::of(this).secondaryText();
        m_emptyIcon->setPixmap(filtered ? operationListPixmap(OperationListIcon::filterOff, 72, grey)
                                        : korvanIconPixmap(KorvanIcon::inventory, 72, grey));
        m_emptyText->setText(filtered ? u"Nessuna operazione trovata con i filtri attuali."_s
                                      : u"Nessuna pratica trovata."_s);
        m_emptyButton->setText(filtered ? u"Azzera filtri"_s : u"Ricarica"_s);
        // The button is filled with the theme's accent in either theme: its icon is white like its text.
        m_emptyButton->setIcon(filtered ? operationListIcon(OperationListIcon::filterOff, Qt::white)
                                        : korvanIcon(KorvanIcon::refresh, Qt::white));
        return m_content->setCurrentIndex(kEmptyPage);
    }
    fillCards();
    if (*m_shownWide)
        renderFooter();
    m_content->setCurrentIndex(*m_shownWide ? kWidePage : kNarrowPage);
}

// Rebuilds every row from the state and the selection, so the model never has to be patched when
// either changes. selectionMode is the same for all rows and tells tap whether to select or open.
void OperationListScreen::fillCards()
{
    const OperationListState &state = m_cubit->state();
    const bool selecting = !m_selected.isEmpty();
    std::vector<OperationListRow> rows;
    rows.reserve(size_t(state.operations.size()));
    for (const OperationModel &operation : state.operations)
        rows.push_back({.id = operation.id,
                        .operation = operation,
                        .selected = m_selected.contains(operation.id.value_or(QString())),
                        .selectionMode = selecting});
    // Room for the wheel is kept only while more pages may come. With a wheel 40 high, more is 12
    // + 40 = 52 and the tail 64; once the end is reached, the tail is the bare margin of 12.
    const int more = state.hasReachedMax ? 0 : kColumnMargin + m_more->height();
    m_columnCards->setTail(kColumnMargin + more);
    // Appended rows come below the ones read: the reader stays where they were.
    m_rows->setRows(std::move(rows));
    m_more->setVisible(more > 0 && m_rows->rowCount() > 0);
    // The cards take their colours from the theme in force when they are drawn.
    m_grid->viewport()->update();
    m_column->viewport()->update();
}

void OperationListScreen::renderFooter()
{
    const OperationListState &state = m_cubit->state();
    // Needs at least one operation, which renderContent ensures by returning early on an empty
    // list. If a page held 20, page 3 with 7 rows would run from 2 * 20 + 1 = 41 to 41 + 7 - 1 =
    // 47. The cast keeps the product in 64 bits.
    const qint64 first = qint64(state.currentPage - 1) * OperationListState::kPageSize + 1;
    const qint64 last = first + state.operations.size() - 1;
    const int pages = int((state.totalItems + OperationListState::kPageSize - 1) / OperationListState::kPageSize);
    m_footerRange->setText(u"%1-%2 di %3 pratiche totali"_s.arg(first).arg(last).arg(state.totalItems));
    m_footerPage->setText(u"Pagina %1 di %2"_s.arg(state.currentPage).arg(pages));
    m_firstPage->setEnabled(state.currentPage >= 2);
    m_previousPage->setEnabled(state.currentPage >= 2);
    // On the last page currentPage equals pages, so next and last go off together, as first and
    // previous do on page 1.
    m_nextPage->setEnabled(state.currentPage < pages);
    m_lastPage->setEnabled(state.currentPage < pages);
}

void OperationListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resizes within one layout need no redraw here. Only crossing kWideWidth does, such as a
    // window going from 899 to 900, and renderContent then records the new layout.
    if (!m_shownWide || *m_shownWide == isWide())
        return;
    renderContent();
    // The narrow list holds every page read since its top; the grid shows one page, the last one the reader
    // reached, under a footer that counts that page alone.
    if (isWide() && m_cubit->state().operations.size() > OperationListState::kPageSize)
        launch(m_cubit->loadSpecificPageDesktop(m_cubit->state().currentPage));
}

} // namespace korvan
