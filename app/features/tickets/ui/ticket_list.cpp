/*
 * Shows the cubit's tickets as scrolling cards, with a selection bar that slides in over them.
 * Taps, long presses and bar buttons change nothing in the rows directly: they call the cubit or
 * one of the page's actions, and render() rebuilds the rows from the cubit's state. Selection mode
 * has no flag of its own there; it lasts as long as selectedTickets isn't empty. m_barShown
 * remembers which side of that line the bar was last placed for, so it slides only when the mode
 * changes.
 */
#include "features/tickets/ui/ticket_list.h"

#include "core/blocs/launch.h"
#include "core/widgets/card_list_view.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/tickets/blocs/ticket_list_cubit.h"
#include "features/tickets/ui/loan_phone_return_dialog.h"
#include "features/tickets/ui/ticket_icons.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kBarMaxWidth = 600;
// The gap between the bar's bottom edge and the list's. With the bar's height it takes 90 + 56 =
// 146 pixels, which kRoomBelow must exceed for the last card to scroll clear.
constexpr int kBarLift = 90;
constexpr int kBarHeight = 56;
constexpr int kSlideMs = 300;
// Room under the last card, so the bar and the floating button never hide it.
constexpr int kRoomBelow = 160;
// The progress row under the last card while more pages may come.
constexpr int kProgressGap = 10;
constexpr int kProgressHeight = 56;

QToolButton *barAction(const QString &objectName, const QString &tip, const QIcon &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(plainToolTip(tip));
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    // The radius of 18 is half of the 22 pixel icon plus 7 pixels of padding on either side, so
    // change the three together to keep the button round.
    button->setStyleSheet(u"QToolButton { background: #2196F3; border: none; border-radius: 18px; padding: 7px; }"
                          u"QToolButton:hover { background: #1E88E5; }"_s);
    return button;
}

} // namespace

// The cubit must not be null. The view, model, delegate, progress row and bar all have to exist
// before the closing render(), which writes to each of them.
TicketList::TicketList(std::shared_ptr<TicketListCubit> cubit, Actions actions, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_actions(std::move(actions))
{
    setObjectName(u"ticketList"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_view = new CardListView(this);
    m_view->setObjectName(u"ticketCards"_s);
    // The keys reach the cards by Tab only, so a click leaves no focus frame on the card it opened.
    m_view->setFocusPolicy(Qt::TabFocus);
    // The model has a single column without a heading, whose text is the card's title. The
    // delegate gets the model itself, so it can reach the whole record behind a row.
    m_rows = new RecordTableModel<TicketListRow>(
        {{QString(), [](const TicketListRow &row) { return ticketCardTitle(row.ticket); }}}, m_view);
    m_view->setModel(m_rows);
    m_cards = new TicketCardDelegate(m_rows, m_view);
    m_view->setItemDelegate(m_cards);
    connect(m_cards, &TicketCardDelegate::tapped, this, [this](const QModelIndex &index) { tap(index.row()); });
    connect(m_cards, &TicketCardDelegate::longPressed, this,
            [this](const QModelIndex &index) { longPress(index.row()); });
    connect(m_cards, &TicketCardDelegate::toggleRequested, this,
            [this](const QModelIndex &index) { toggle(index.row()); });
    connect(m_cards, &TicketCardDelegate::documentRequested, this, [this](const QModelIndex &index) {
        // Copies: the list may be read again, and its page close, while the document's file chooser is open.
        const std::optional<ShippingDocumentModel> document = m_rows->record(index.row()).ticket.shippingDocument;
        if (const auto open = m_actions.openDocument; open && document)
            open(this, *document);
    });
    m_progress = centredProgressSpinner(28, m_view);
    m_progress->setObjectName(u"ticketListProgressRow"_s);
    m_progress->setFixedHeight(kProgressHeight);
    m_view->setFooter(m_progress, kRoomBelow);
    outer->addWidget(m_view);
    buildSelectionBar();
    // Only a first value: the window may get another width before it is shown, and resizeEvent()
    // then corrects it.
    m_wide = isWide();
    m_cards->setWide(m_wide);
    render();
}

// Measures the whole window, not this list, and a width of exactly kWideAbove doesn't count as
// wide.
bool TicketList::isWide() const
{
    return window()->width() > kWideAbove;
}

QAbstractScrollArea *TicketList::scrollArea() const
{
    return m_view;
}

QWidget *TicketList::progressRow() const
{
    // isHidden() tells whether the row itself was hidden, so the answer also holds while the page
    // isn't on screen yet; isVisible() would be false then.
    return m_progress->isHidden() ? nullptr : m_progress;
}

// Rebuilds all rows from the state, so it can run after any change. Selections are compared before
// setRows(), while the model still holds the previous rows.
void TicketList::render()
{
    const TicketListState &state = m_cubit->state();
    std::vector<TicketListRow> rows;
    rows.reserve(state.tickets.size());
    // The avatar of a ticket whose selection changed grows into its new look; a ticket new to the list does not.
    QSet<QString> changed;
    for (const TicketModel &ticket : state.tickets) {
        const TicketListRow row{.id = ticket.id, .ticket = ticket, .selected = state.isSelected(ticket)};
        // A ticket without an id can't be matched to its earlier row, so its avatar never grows.
        const std::optional<int> shown = ticket.id ? m_rows->rowOf(*ticket.id) : std::nullopt;
        if (shown && m_rows->record(*shown).selected != row.selected)
            changed.insert(*ticket.id);
        rows.push_back(row);
    }
    const bool more = !state.hasReachedMax;
    // 160 pixels when all pages are loaded, else 160 + 10 + 56 = 226 to fit the progress row.
    m_cards->setTail(kRoomBelow + (more ? kProgressGap + kProgressHeight : 0));
    m_rows->setRows(std::move(rows));
    for (const QString &id : std::as_const(changed))
        m_cards->grow(id);
    m_progress->setVisible(more && m_rows->rowCount() > 0);
    m_count->setText(u"%1 selezionati"_s.arg(state.selectedTickets.size()));
    const bool selectionMode = !state.selectedTickets.empty();
    // Going from no selection to one ticket moves the bar; going from one to two changes only the
    // count.
    if (selectionMode != m_barShown) {
        m_barShown = selectionMode;
        placeSelectionBar(true);
    }
}

void TicketList::tap(int row)
{
    if (!m_cubit->state().selectedTickets.empty())
        return toggle(row);
    // The action gets its own copy, because a render() during the call would replace the row it
    // came from.
    if (m_actions.openTicket)
        m_actions.openTicket(TicketModel(m_rows->record(row).ticket));
}

// Starts a selection. Once one exists it does nothing, leaving further changes to plain taps.
void TicketList::longPress(int row)
{
    if (m_cubit->state().selectedTickets.empty())
        toggle(row);
}

void TicketList::toggle(int row)
{
    // A copy: the holder's change comes back to the rows while it is still being read.
    const TicketModel ticket = m_rows->record(row).ticket;
    // Tickets not stored yet have no id and can't be selected.
    if (ticket.id)
        m_cubit->toggleTicketSelection(ticket);
}

// The bar is a child of the list but in no layout, so it floats over the cards, and
// placeSelectionBar() alone sizes and places it.
void TicketList::buildSelectionBar()
{
    m_bar = new QFrame(this);
    m_bar->setObjectName(u"ticketSelectionBar"_s);
    m_bar->setStyleSheet(u"QFrame#ticketSelectionBar { background: palette(base); border: 1px solid palette(mid);"
                         u" border-radius: 28px; }"_s);
    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    auto *close = new QToolButton(m_bar);
    close->setObjectName(u"clearSelectionButton"_s);
    close->setAutoRaise(true);
    close->setIcon(korvanIcon(KorvanIcon::close, palette().color(QPalette::Text)));
    connect(close, &QToolButton::clicked, this, [this] { m_cubit->clearSelection(); });
    row->addWidget(close);
    m_count = new PlainLabel(m_bar);
    m_count->setObjectName(u"selectedCountLabel"_s);
    m_count->setStyleSheet(u"font-weight: bold; background: transparent;"_s);
    row->addWidget(m_count, 1);
    auto *remove = barAction(u"deleteTicketsButton"_s, u"Elimina"_s, korvanIcon(KorvanIcon::trash, Qt::white), m_bar);
    connect(remove, &QToolButton::clicked, this, &TicketList::deleteSelected);
    row->addWidget(remove);
    auto *handBack =
        barAction(u"handBackTicketsButton"_s, u"Riconsegna"_s, ticketIcon(TicketIcon::approval, Qt::white), m_bar);
    connect(handBack, &QToolButton::clicked, this, &TicketList::handBackSelected);
    row->addWidget(handBack);
    // Checked once, while the bar is built: without a ship action the button doesn't exist.
    if (m_actions.ship) {
        auto *ship = barAction(u"shipTicketsButton"_s, u"Spedisci"_s, ticketIcon(TicketIcon::lorry, Qt::white), m_bar);
        connect(ship, &QToolButton::clicked, this, [this] { m_actions.ship(this, m_cubit->state().selectedTickets); });
        row->addWidget(ship);
    }
    m_slide = new QPropertyAnimation(m_bar, "pos", this);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    m_bar->hide();
}

// Reads the bar's current width, so resize the bar first. In a list 800 wide and 700 high, a bar
// of 600 by 56 sits at x 100, with y 554 when shown and 701, just past the bottom edge, when
// hidden.
QPoint TicketList::barPosition(bool shown) const
{
    const int x = (width() - m_bar->width()) / 2;
    return QPoint(x, shown ? height() - kBarLift - m_bar->height() : height() + 1);
}

void TicketList::placeSelectionBar(bool animate)
{
    // Leaves 16 pixels on each side up to the maximum: a list 500 wide gives 468, one 800 wide
    // gives 600. The inner max keeps a very narrow list from giving a negative width.
    m_bar->resize(std::min(kBarMaxWidth, std::max(0, width() - 32)), kBarHeight);
    m_bar->raise();
    // A slide still running would go on moving the bar away from the position set below.
    m_slide->stop();
    const QPoint target = barPosition(m_barShown);
    // Shown before it slides in, or the movement couldn't be seen. On the way out it stays visible
    // until the slide has finished.
    if (m_barShown)
        m_bar->show();
    // Nobody would see a slide while the list is off screen, as during the constructor's render(),
    // so the bar goes straight to its end state.
    if (!animate || !isVisible()) {
        m_bar->move(target);
        m_bar->setVisible(m_barShown);
        return;
    }
    // Starting from the present position lets a slide that was interrupted halfway turn back
    // without a jump.
    m_slide->setStartValue(m_bar->pos());
    m_slide->setEndValue(target);
    // Without this, each slide would add one more handler to the same animation.
    disconnect(m_slide, &QPropertyAnimation::finished, this, nullptr);
    connect(m_slide, &QPropertyAnimation::finished, this, [this] { m_bar->setVisible(m_barShown); });
    m_slide->start();
}

void TicketList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both bar positions depend on the list's size, so the bar jumps to its new place, cutting
    // short any slide.
    placeSelectionBar(false);
    if (isWide() != m_wide) {
        m_wide = isWide();
        m_cards->setWide(m_wide);
    }
}

void TicketList::deleteSelected()
{
    launch(m_cubit->deleteTickets(m_cubit->state().selectedTickets));
}

// Hands back all selected tickets, asking first about those with a courtesy device. With three
// selected and one such device, the question covers one ticket but three ids go to the cubit.
void TicketList::handBackSelected()
{
    // Copied, so the tickets asked about and the ids sent come from the same selection even if the
    // state changes while the question is open.
    const std::vector<TicketModel> selected = m_cubit->state().selectedTickets;
    std::vector<TicketModel> withPhones;
    std::copy_if(selected.begin(), selected.end(), std::back_inserter(withPhones),
                 [](const TicketModel &ticket) { return ticket.hasCourtesyDevice; });
    std::optional<QHash<QString, bool>> answers;
    const QPointer<TicketList> alive = this;
    if (!withPhones.empty()) {
        answers = askLoanPhonesReturned(this, withPhones);
        // Cancelling the question stops the whole hand-back, including tickets without a device.
        // The list may also have been destroyed meanwhile, and then m_cubit must not be touched.
        if (!answers || !alive)
            return;
    }
    QStringList ids;
    for (const TicketModel &ticket : selected)
        if (ticket.id)
            ids.append(*ticket.id);
    // The answers stay empty when no selected ticket had a courtesy device, which differs from a
    // cancelled question, since that never gets here.
    launch(m_cubit->closeTicketsBulk(std::move(answers), std::move(ids)));
}

} // namespace korvan
