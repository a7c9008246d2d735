/*
 * Draws the page of customer orders and turns what the user does there into calls on the shared
 * cubit. The constructor builds every part first, then listens to the cubit, and only then starts
 * the load. Choices of filter go to the cubit, whose change signal brings control back to
 * render(), which sets the widgets from the state. The cards take another path: a table model over
 * the cubit feeds the list view, and the card delegate's signals lead to the open, arrival, print
 * and status methods. Menus and sheets can outlast a reload, so they work on a copied order or a
 * persistent index.
 */
#include "features/customer_orders/ui/customer_order_list_screen.h"

#include "core/blocs/launch.h"
#include "core/utils/italian_format.h"
#include "core/widgets/day_calendar.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/floating_button.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/customer_orders/ui/order_card_delegate.h"
#include "features/customer_orders/ui/order_card_layout.h"
#include "features/customer_orders/ui/order_status_look.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Positions in the stacked layout. The constructor inserts the pages in this same ascending order;
// an index beyond the current count would only append, so inserting them in another order would
// leave render() showing the wrong page.
constexpr int kBusyPage = 0;
constexpr int kFailurePage = 1;
constexpr int kCardsPage = 2;
constexpr int kEmptyPage = 3;
// Shared by render() and resizeEvent(), which must agree: 649 pixels is narrow, 650 is not.
constexpr int kNarrowWidth = 650;

// Puts a row in a strip that scrolls only horizontally. The height is fixed from the content's
// size hint at the moment of the call, so the row must already hold its widgets.
QScrollArea *sideways(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With the vertical bar off, anything taller than this would be out of reach. The 16 pixels
    // come on top of the row: a hint of 30 gives a strip of 46.
    scroll->setFixedHeight(content->sizeHint().height() + 16);
    return scroll;
}

// The look depends on the argument and not on a `:checked` rule, so whoever changes a chip's
// checked state must set its style again as well.
QString chipStyle(bool selected)
{
    return selected ? u"QPushButton { background: #009688; color: white; border-radius: 14px; padding: 4px 12px;"
                      " font-weight: bold; }"_s
                    : u"QPushButton { border: 1px solid rgba(128, 128, 128, 90); border-radius: 14px;"
                      " padding: 4px 12px; }"_s;
}

} // namespace

// The order of the steps matters: render() uses the filter widgets, the chips, the tag flow and
// the pages without testing them for null, so all of them are made before its first call.
CustomerOrderListScreen::CustomerOrderListScreen(std::shared_ptr<CustomerOrderListCubit> cubit,
                                                 OrderScreenServices services, Actions actions, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_services(std::move(services)), m_actions(std::move(actions))
{
    setObjectName(u"customerOrderListScreen"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *bar = new PageAppBar(u"Ordini Clienti"_s, {}, this);
    auto *refresh = bar->addIconAction(u"refreshOrdersButton"_s, u"Aggiorna lista"_s,
                                       korvanIcon(KorvanIcon::refresh, QColor(0xFF009688)));
    connect(refresh, &QToolButton::clicked, this, [this] { launch(m_cubit->init()); });
    outer->addWidget(bar);
    auto *subtitle = new PlainLabel(u"Richieste prodotti, etichette acquisti e ritiri in cassa"_s, this);
    subtitle->setObjectName(u"ordersSubtitle"_s);
    subtitle->setStyleSheet(u"color: gray;"_s);
    // A narrow window reads it on two lines rather than losing its end.
    subtitle->setWordWrap(true);
    outer->addWidget(subtitle);
    outer->addWidget(buildFilters());

    auto *chips = new QWidget(this);
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    for (const CustomerOrderQuickFilter filter : kCustomerOrderQuickFilters) {
        auto *chip = new QPushButton(customerOrderQuickFilterLabel(filter), chips);
        chip->setObjectName(u"quickFilterChip"_s);
        chip->setCheckable(true);
        // The click only reports the filter. Which chip is checked and coloured is settled by
        // render(), so that one chip at a time stands out.
        connect(chip, &QPushButton::clicked, this, [this, filter] { m_cubit->setQuickFilter(filter); });
        chipRow->addWidget(chip);
        // Kept in pairs so that render() can match each chip with its filter, and
        // quickFilterChip() can find one.
        m_quickChips.emplace_back(filter, chip);
    }
    chipRow->addStretch(1);
    outer->addWidget(sideways(chips, this));

    m_tagRow = new QWidget(this);
    m_tagRow->setObjectName(u"orderTagRow"_s);
    m_tagFlow = new FlowLayout(m_tagRow, 6);
    outer->addWidget(m_tagRow);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    outer->addWidget(divider);

    auto *body = new QWidget(this);
    m_pages = new QStackedLayout(body);
    // The pages go in by ascending index, as the page constants require.
    m_pages->insertWidget(kBusyPage, centredProgressSpinner(40, body));
    m_error = new PlainLabel(body);
    m_error->setObjectName(u"ordersError"_s);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(u"color: #D32F2F;"_s);
    m_pages->insertWidget(kFailurePage, m_error);
    m_pages->insertWidget(kCardsPage, buildList(body));
    auto *empty = new QWidget(body);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    auto *emptyIcon = new PlainLabel(empty);
    emptyIcon->setObjectName(u"ordersEmptyIcon"_s);
    emptyIcon->setAlignment(Qt::AlignCenter);
    setIconPixmap(*emptyIcon, KorvanIcon::inventory, 48, QColor(Qt::gray));
    emptyColumn->addWidget(emptyIcon);
    m_message = new PlainLabel(u"Nessun ordine trovato per i filtri selezionati."_s, empty);
    m_message->setObjectName(u"ordersEmpty"_s);
    m_message->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_message);
    emptyColumn->addStretch();
    m_pages->insertWidget(kEmptyPage, empty);
    outer->addWidget(body, 1);

    m_new = new QPushButton(u"Nuovo Ordine"_s, this);
    m_new->setObjectName(u"newOrderButton"_s);
    m_new->setIcon(korvanIcon(KorvanIcon::shoppingCart, Qt::white));
    m_new->setCursor(Qt::PointingHandCursor);
    m_new->setStyleSheet(u"QPushButton { background: #009688; color: white; font-weight: bold; border: none;"
                         " border-radius: 16px; padding: 12px 20px; } QPushButton:hover { background: #00897B; }"_s);
    connect(m_new, &QPushButton::clicked, this, [this] {
        // A copy: the page that holds the action may close while its picker waits.
        if (const auto newOrder = m_actions.newOrder)
            newOrder(this);
    });
    // The button is added to no layout: it lies over the page and takes no row from the list.
    FloatingButtonPlacement::keepOnTop(m_new, this);

    // The screen is the context object, so the connection ends with it even if the shared cubit
    // lives on.
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    // Starting from the current state keeps the first comparison in render() meaningful; the tag
    // row is still built then, because its flow is empty.
    m_shown = m_cubit->state();
    render();
    // The stores are read anew in each render(), so stores that arrive later appear at the next
    // change of the cubit's state.
    if (m_services.loadStores)
        m_services.loadStores();
    // Started last, after the connection and the first drawing, so that the changes made by the
    // load reach render().
    launch(m_cubit->init());
}

// Makes the controls and wires them to the cubit, but leaves the date text, the store entries and
// the visibility of the optional controls to render().
QWidget *CustomerOrderListScreen::buildFilters()
{
    auto *filters = new QWidget(this);
    auto *flow = new FlowLayout(filters, 8);
    m_search = new QLineEdit(filters);
    m_search->setObjectName(u"ordersSearch"_s);
    m_search->setPlaceholderText(u"Cerca cliente, prodotto, codice cassa..."_s);
    m_search->setClearButtonEnabled(true);
    m_search->addAction(korvanIcon(KorvanIcon::search, QColor(Qt::gray)), QLineEdit::LeadingPosition);
    // Fires for each edit and also when code changes the text, which is why the reset button
    // silences the field before clearing it.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_cubit->setSearchTerm(text); });
    flow->addWidget(m_search);
    m_date = new QPushButton(filters);
    m_date->setObjectName(u"ordersDateButton"_s);
    connect(m_date, &QPushButton::clicked, this, [this] { pickDateRange(); });
    flow->addWidget(m_date);
    m_clearDate = new QToolButton(filters);
    m_clearDate->setObjectName(u"ordersClearDate"_s);
    m_clearDate->setToolTip(u"Rimuovi filtro date"_s);
    m_clearDate->setIcon(korvanIcon(KorvanIcon::close, QColor(Qt::gray)));
    connect(m_clearDate, &QToolButton::clicked, this, [this] { m_cubit->setDateRange(std::nullopt); });
    flow->addWidget(m_clearDate);
    m_store = new QComboBox(filters);
    m_store->setObjectName(u"ordersStoreChoice"_s);
    // `activated` comes only from the user's choice, not from setCurrentIndex(), so render() can
    // select the current store without setting the filter again.
    connect(m_store, &QComboBox::activated, this, [this](int index) {
        // The "Tutti i negozi" entry carries an empty string, which becomes nullopt here and so
        // lifts the store filter.
        const QString id = m_store->itemData(index).toString();
        m_cubit->setStoreFilter(id.isEmpty() ? std::nullopt : std::optional(id));
    });
    flow->addWidget(m_store);
    m_reset = new QPushButton(u"Azzera filtri"_s, filters);
    m_reset->setObjectName(u"ordersResetFilters"_s);
    m_reset->setFlat(true);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        {
            // Without the blocker, clearing the text would call setSearchTerm() first and the
            // filters would change in two steps. The inner scope ends the blocking before
            // resetFilters() runs.
            const QSignalBlocker quiet(m_search);
            m_search->clear();
        }
        m_cubit->resetFilters();
    });
    flow->addWidget(m_reset);
    return filters;
}

// Gives null for a filter that has no chip, so the caller has to test the result.
QPushButton *CustomerOrderListScreen::quickFilterChip(CustomerOrderQuickFilter filter) const
{
    for (const auto &[chipFilter, chip] : m_quickChips)
        if (chipFilter == filter)
            return chip;
    return nullptr;
}

// The row is not checked here; the caller passes one that the model holds. Code that needs the
// order after a reload must copy it instead of keeping the reference.
const CustomerOrderModel &CustomerOrderListScreen::orderAt(int row) const
{
    return m_rows->record(row);
}

// Builds the view, its model and its delegate, all children of the list, and routes the delegate's
// signals to this screen's methods.
QListView *CustomerOrderListScreen::buildList(QWidget *parent)
{
    m_list = new QListView(parent);
    m_list->setObjectName(u"customerOrderList"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every card is laid out again for a new width, where its lines wrap differently.
    m_list->setResizeMode(QListView::Adjust);
    // The cards in view are laid out first and drawn; the rest follow a batch at a time.
    m_list->setLayoutMode(QListView::Batched);
    // Works with the batched mode above: 50 cards are laid out in passes of 20, 20 and 10.
    m_list->setBatchSize(20);
    // Nothing is highlighted as selected, yet the view still has a current index, which the Enter
    // key and the context menu rely on.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setMouseTracking(true);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The cards lie on the page itself, as the other parts of the page do.
    m_list->viewport()->setAutoFillBackground(false);
    // A single column without a heading: each order is one row, whose text comes from
    // orderCardText.
    m_rows = new RecordTableModel<CustomerOrderModel>(*m_cubit, {{QString(), orderCardText}}, m_list);
    m_list->setModel(m_rows);
    m_cards = new OrderCardDelegate(m_rows, m_list);
    m_list->setItemDelegate(m_cards);
    // Key presses go to the list while it has the focus, so this screen sees them only through
    // eventFilter().
    m_list->installEventFilter(this);
    connect(m_cards, &OrderCardDelegate::openRequested, this, &CustomerOrderListScreen::openOrder);
    connect(m_cards, &OrderCardDelegate::actionRequested, this,
            [this](const QModelIndex &index, OrderCardAction action, const QRect &button) {
                // The button's rectangle is in viewport coordinates, so its bottom left corner is
                // mapped to the screen to open the menu right under the button.
                switch (action) {
                case OrderCardAction::changeStatus:
                    openStatusMenu(index, m_list->viewport()->mapToGlobal(button.bottomLeft()));
                    return;
                case OrderCardAction::printLabel:
                    printLabel(index);
                    return;
                case OrderCardAction::markArrived:
                    markArrived(index);
                    return;
                }
            });
    connect(m_list, &QListView::customContextMenuRequested, this, [this](QPoint at) {
        QModelIndex index = m_list->indexAt(at);
        // The position may lie on no card, as when the menu is asked for from the keyboard or
        // beside the cards; the current card is used then, and without one no menu opens.
        if (!index.isValid())
            index = m_list->currentIndex();
        if (index.isValid())
            openActionsMenu(index, m_list->viewport()->mapToGlobal(at));
    });
    return m_list;
}

// Brings the widgets in line with the cubit's state and can run any number of times. It does not
// write the search text back, so typing is not disturbed.
void CustomerOrderListScreen::render()
{
    const CustomerOrderListState &state = m_cubit->state();
    const bool narrow = width() < kNarrowWidth;
    // In a narrow window the field fills the width between the page margins but never drops under
    // 200: a width of 500 gives 468, and a width of 210 gives 200.
    m_search->setFixedWidth(narrow ? std::max(200, width() - 32) : 320);
    const CustomerOrderFilters &filters = state.context;
    if (filters.dateRange) {
        m_date->setText(formatDate(filters.dateRange->first) + u" - "_s + formatDate(filters.dateRange->second));
        m_date->setIcon(korvanIcon(KorvanIcon::calendarRange, QColor(0xFF009688)));
    } else {
        m_date->setText(u"Filtra Date"_s);
        m_date->setIcon(korvanIcon(KorvanIcon::calendarRange, QColor(Qt::gray)));
    }
    m_clearDate->setVisible(filters.dateRange.has_value());
    const std::vector<StoreModel> stores = m_services.stores ? m_services.stores() : std::vector<StoreModel>{};
    m_store->setVisible(stores.size() > 1);
    if (stores.size() > 1) {
        // The extra one is the "Tutti i negozi" entry: three stores make four items. While the
        // number matches, the entries stay and only the selection is set.
        if (m_store->count() != int(stores.size()) + 1) {
            m_store->clear();
            m_store->addItem(u"Tutti i negozi"_s, QString());
            for (const StoreModel &store : stores)
                m_store->addItem(store.name, store.id.value_or(QString()));
        }
        // No store filter looks up the empty string and finds the first entry. An id that is not
        // among the entries gives -1, which is raised to 0, the first entry too.
        m_store->setCurrentIndex(std::max(0, m_store->findData(filters.storeId.value_or(QString()))));
    }
    m_reset->setVisible(filters.hasAdvancedFilters());
    for (const auto &[filter, chip] : m_quickChips) {
        chip->setChecked(filter == filters.quickFilter);
        chip->setStyleSheet(chipStyle(filter == filters.quickFilter));
    }
    // The chips are rebuilt only when the tags or their selection differ from what was last drawn.
    // An empty flow means they were never built, since renderTags() leaves at least the icon in
    // it. The comparison needs the old m_shown, so it comes before the assignment below.
    if (state.availableTags != m_shown.availableTags || filters.tags != m_shown.context.tags || m_tagFlow->count() == 0)
        renderTags();
    m_shown = state;

    // The order of the tests decides the page: an error wins even over rows already loaded, and
    // rows win over loading, so a reload keeps the cards on screen. The spinner shows only while
    // there is nothing to draw.
    if (state.status == ListStatus::error) {
        m_error->setText(u"Errore nel caricamento ordini:\n"_s + state.error);
        m_pages->setCurrentIndex(kFailurePage);
    } else if (!state.rows.empty()) {
        m_pages->setCurrentIndex(kCardsPage);
    } else if (state.status == ListStatus::loading) {
        m_pages->setCurrentIndex(kBusyPage);
    } else {
        m_pages->setCurrentIndex(kEmptyPage);
    }
}

// Replaces the whole tag row. It can run from the click of one of the chips it removes, through
// toggleTagFilter() and render().
void CustomerOrderListScreen::renderTags()
{
    while (QLayoutItem *item = m_tagFlow->takeAt(0)) {
        if (QWidget *chip = item->widget()) {
            // Hidden at once because deleteLater() waits for the event loop; deleting the chip
            // directly could destroy the button whose click is still being handled.
            chip->hide();
            chip->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from the widget and has to be
        // deleted too.
        delete item;
    }
    const CustomerOrderListState &state = m_cubit->state();
    auto *icon = new PlainLabel(m_tagRow);
    icon->setObjectName(u"orderTagIcon"_s);
    setIconPixmap(*icon, KorvanIcon::label, 18, QColor(Qt::gray));
    m_tagFlow->addWidget(icon);
    for (const QString &tag : state.availableTags) {
        auto *chip = new QPushButton(plainButtonText(tag), m_tagRow);
        chip->setObjectName(u"tagFilterChip"_s);
        chip->setCheckable(true);
        const bool selected = state.context.tags.contains(tag);
        chip->setChecked(selected);
        chip->setStyleSheet(chipStyle(selected));
        connect(chip, &QPushButton::clicked, this, [this, tag] { m_cubit->toggleTagFilter(tag); });
        m_tagFlow->addWidget(chip);
    }
    // Without tags the row disappears, icon included, though the icon stays in the flow and keeps
    // its count above zero.
    m_tagRow->setVisible(!state.availableTags.isEmpty());
}

void CustomerOrderListScreen::openOrder(const QModelIndex &index)
{
    if (index.isValid() && m_actions.openOrder)
        m_actions.openOrder(orderAt(index.row()));
}

// An invalid index is ignored; a menu entry passes one when its row has gone in the meantime.
// Otherwise the order is copied into the overload below.
void CustomerOrderListScreen::markArrived(const QModelIndex &index)
{
    if (index.isValid())
        markArrived(orderAt(index.row()));
}

// The order is a copy and so is the action: the list may be read again, and the page that holds the action may
// close, while the sheet is open.
void CustomerOrderListScreen::markArrived(CustomerOrderModel order)
{
    if (const auto open = m_actions.markArrived)
        open(this, order);
}

void CustomerOrderListScreen::printLabel(const QModelIndex &index)
{
    if (index.isValid() && m_services.printLabel)
        m_services.printLabel(this, orderAt(index.row()));
}

// Fills a menu with one entry per status but does not show it, so that openActionsMenu() can add
// more before the popup. The index must be valid: it is read without a test.
QMenu *CustomerOrderListScreen::statusMenu(const QModelIndex &index)
{
    auto *menu = new QMenu(m_list);
    menu->setObjectName(u"orderStatusMenu"_s);
    deleteOnClose(menu);
    // The order as it was when the menu opened: the list may be read again while the menu is up.
    const CustomerOrderModel order = orderAt(index.row());
    for (const CustomerOrderStatus status : kCustomerOrderStatuses) {
        QAction *choice = menu->addAction(korvanIcon(orderStatusIcon(status), orderStatusColour(status)),
                                          customerOrderStatusLabel(status));
        choice->setObjectName(u"statusChoice_"_s + customerOrderStatusValue(status));
        connect(choice, &QAction::triggered, this, [this, order, status] { changeStatus(order, status); });
    }
    return menu;
}

QMenu *CustomerOrderListScreen::openStatusMenu(const QModelIndex &index, QPoint at)
{
    QMenu *menu = statusMenu(index);
    // popup() returns at once, so the caller receives a menu that is still open.
    menu->popup(at);
    return menu;
}

QMenu *CustomerOrderListScreen::openActionsMenu(const QModelIndex &index, QPoint at)
{
    QMenu *menu = statusMenu(index);
    const CustomerOrderModel &order = orderAt(index.row());
    // The two entries below follow the row, unlike the status entries, which hold a copy of the
    // order. A persistent index moves with its row and turns invalid when the row is removed, and
    // then markArrived() and printLabel() do nothing.
    const QPersistentModelIndex row(index);
    menu->addSeparator();
    if (offersArrival(order)) {
        QAction *arrived =
            menu->addAction(korvanIcon(KorvanIcon::inventory, QColor(0xFF009688)), orderArrivalButtonText());
        arrived->setObjectName(u"orderMenuArrived"_s);
        connect(arrived, &QAction::triggered, this, [this, row] { markArrived(row); });
    }
    // An order without an id gets no entry for the label.
    if (order.id) {
        QAction *print =
            menu->addAction(korvanIcon(KorvanIcon::qrCodeScanner, QColor(0xFF009688)), u"Stampa etichetta QR"_s);
        print->setObjectName(u"orderMenuPrint"_s);
        connect(print, &QAction::triggered, this, [this, row] { printLabel(row); });
    }
    menu->popup(at);
    return menu;
}

bool CustomerOrderListScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Enter opens the current card, as a click on it does.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both the main Enter key and the one on the number pad count. Without a current card the
        // key goes on to the list as usual; otherwise `true` stops it here.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_list->currentIndex().isValid()) {
            openOrder(m_list->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CustomerOrderListScreen::changeStatus(const CustomerOrderModel &order, CustomerOrderStatus status)
{
    // Only the step into arrived takes the way of the sheet. Choosing arrived again on an order
    // that has it goes to the cubit like the other statuses.
    if (status == CustomerOrderStatus::arrived && order.status != CustomerOrderStatus::arrived) {
        markArrived(order);
        return;
    }
    launch(m_cubit->quickUpdateStatus(order, status));
}

void CustomerOrderListScreen::pickDateRange()
{
    OwnedDialog<> dialog(this);
    dialog->setObjectName(u"ordersDateRangeDialog"_s);
    QVBoxLayout *column = buildDialogFrame(*dialog, u"Filtra Date"_s);
    auto *form = new QFormLayout;
    // A reference into the cubit's state, used only to fill the fields before the dialog runs; the
    // state may change while it is open.
    const std::optional<std::pair<QDate, QDate>> &current = m_cubit->state().context.dateRange;
    const QDate today = QDate::currentDate();
    const auto dateField = [parent = dialog.get()](QDate value) {
        auto *edit = new QDateEdit(value, parent);
        setDayCalendarPopup(*edit);
        edit->setDisplayFormat(u"dd/MM/yyyy"_s);
        // Ends a year from today. A date outside the range is moved to the nearest bound, so an
        // existing filter can open with a different day than it holds.
        edit->setDateRange(QDate(2023, 1, 1), QDate::currentDate().addDays(365));
        return edit;
    };
    // Without a filter the dialog proposes the last 30 days: opened on 31 March, it starts from 1
    // March.
    QDateEdit *from = dateField(current ? current->first : today.addDays(-30));
    QDateEdit *to = dateField(current ? current->second : today);
    from->setObjectName(u"ordersDateFrom"_s);
    to->setObjectName(u"ordersDateTo"_s);
    form->addRow(u"Dal"_s, from);
    form->addRow(u"Al"_s, to);
    column->addLayout(form);
    const DialogButtons buttons = addDialogButtons(*dialog, *column, u"Applica"_s);
    connect(buttons.action, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    // The dialog is this page's child: when it is still there to read, so is the page.
    if (!dialog.run())
        return;
    // The two fields do not restrict each other, so the dates are put in order here: from 20 May
    // to 3 May becomes 3 May to 20 May. The cubit gets a first day that is not after the last.
    const QDate first = std::min(from->date(), to->date());
    const QDate last = std::max(from->date(), to->date());
    m_cubit->setDateRange(std::pair(first, last));
}

void CustomerOrderListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool narrow = width() < kNarrowWidth;
    // The narrow margins, 16 on each side, are the 32 pixels taken off the search field: at a
    // width of 400 the field gets 368 and fills the row exactly.
    layout()->setContentsMargins(narrow ? 16 : 24, 0, narrow ? 16 : 24, 0);
    // Repeated from render(), which runs on a change of state and not on a change of size.
    m_search->setFixedWidth(narrow ? std::max(200, width() - 32) : 320);
}

} // namespace korvan
