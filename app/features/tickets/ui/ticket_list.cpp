#include "features/tickets/ui/ticket_list.h"

#include "core/blocs/launch.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/progress_spinner.h"
#include "features/tickets/blocs/ticket_list_cubit.h"
#include "features/tickets/ui/loan_phone_return_dialog.h"
#include "features/tickets/ui/ticket_icons.h"
#include "features/tickets/ui/ticket_list_card.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kBarMaxWidth = 600;
constexpr int kBarLift = 90;
constexpr int kBarHeight = 56;
constexpr int kSlideMs = 300;
// Room under the last card, so the bar and the floating button never hide it.
constexpr int kRoomBelow = 160;

QToolButton *barAction(const QString &objectName, const QString &tip, const QIcon &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tip);
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(u"QToolButton { background: #2196F3; border: none; border-radius: 18px; padding: 7px; }"
                          u"QToolButton:hover { background: #1E88E5; }"_s);
    return button;
}

} // namespace

TicketList::TicketList(std::shared_ptr<TicketListCubit> cubit, Actions actions, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_actions(std::move(actions))
{
    setObjectName(u"ticketList"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"ticketListScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget(m_scroll);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(16, 12, 16, kRoomBelow);
    m_column->setSpacing(10);
    m_column->addStretch(1);
    m_scroll->setWidget(m_content);
    outer->addWidget(m_scroll);
    buildSelectionBar();
    m_wide = isWide();
    render();
}

bool TicketList::isWide() const
{
    return window()->width() > kWideAbove;
}

QList<TicketListCard *> TicketList::cards() const
{
    QList<TicketListCard *> shown;
    for (int index = 0; index < m_column->count(); ++index)
        if (auto *card = qobject_cast<TicketListCard *>(m_column->itemAt(index)->widget()))
            shown.append(card);
    return shown;
}

void TicketList::render()
{
    const TicketListState &state = m_cubit->state();
    // What each ticket's card showed, so a card whose selection changed animates its avatar.
    QHash<QString, bool> wasSelected;
    for (const TicketListCard *card : cards())
        wasSelected.insert(card->ticket().id.value_or(QString()), card->isSelected());
    // Cards go later, not at once: the tap that changed the state may still be running in one of them.
    while (m_column->count() > 1) {
        QLayoutItem *item = m_column->takeAt(0);
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_progress = nullptr;
    const bool selectionMode = !state.selectedTickets.empty();
    int at = 0;
    for (const TicketModel &ticket : state.tickets) {
        const bool selected = state.isSelected(ticket);
        const auto before = wasSelected.constFind(ticket.id.value_or(QString()));
        const TicketListCard::Look look{.selected = selected,
                                        .selectionMode = selectionMode,
                                        .wide = m_wide,
                                        .selectionChanged = before != wasSelected.cend() && *before != selected};
        const QPointer<TicketList> list = this;
        TicketListCard::Actions actions{
            .toggle =
                [list, ticket] {
                    if (list)
                        list->m_cubit->toggleTicketSelection(ticket);
                },
            .open =
                [list, ticket] {
                    if (list && list->m_actions.openTicket)
                        list->m_actions.openTicket(ticket);
                },
            .openDocument =
                [list, ticket] {
                    if (list && list->m_actions.openDocument && ticket.shippingDocument)
                        list->m_actions.openDocument(*ticket.shippingDocument);
                },
        };
        m_column->insertWidget(at++, new TicketListCard(ticket, look, std::move(actions), m_content));
    }
    if (!state.hasReachedMax) {
        m_progress = centredProgressSpinner(28, m_content);
        m_progress->setObjectName(u"ticketListProgressRow"_s);
        m_progress->setFixedHeight(56);
        m_column->insertWidget(at, m_progress);
    }
    m_count->setText(u"%1 selezionati"_s.arg(state.selectedTickets.size()));
    if (selectionMode != m_barShown) {
        m_barShown = selectionMode;
        placeSelectionBar(true);
    }
}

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
    m_count = new QLabel(m_bar);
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
    if (m_actions.ship) {
        auto *ship = barAction(u"shipTicketsButton"_s, u"Spedisci"_s, ticketIcon(TicketIcon::lorry, Qt::white), m_bar);
        connect(ship, &QToolButton::clicked, this, [this] { m_actions.ship(m_cubit->state().selectedTickets); });
        row->addWidget(ship);
    }
    m_slide = new QPropertyAnimation(m_bar, "pos", this);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    m_bar->hide();
}

QPoint TicketList::barPosition(bool shown) const
{
    const int x = (width() - m_bar->width()) / 2;
    return QPoint(x, shown ? height() - kBarLift - m_bar->height() : height() + 1);
}

void TicketList::placeSelectionBar(bool animate)
{
    m_bar->resize(std::min(kBarMaxWidth, std::max(0, width() - 32)), kBarHeight);
    m_bar->raise();
    m_slide->stop();
    const QPoint target = barPosition(m_barShown);
    if (m_barShown)
        m_bar->show();
    if (!animate || !isVisible()) {
        m_bar->move(target);
        m_bar->setVisible(m_barShown);
        return;
    }
    m_slide->setStartValue(m_bar->pos());
    m_slide->setEndValue(target);
    disconnect(m_slide, &QPropertyAnimation::finished, this, nullptr);
    connect(m_slide, &QPropertyAnimation::finished, this, [this] { m_bar->setVisible(m_barShown); });
    m_slide->start();
}

void TicketList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeSelectionBar(false);
    if (isWide() != m_wide) {
        m_wide = isWide();
        render();
    }
}

void TicketList::deleteSelected()
{
    launch(m_cubit->deleteTickets(m_cubit->state().selectedTickets));
}

void TicketList::handBackSelected()
{
    const std::vector<TicketModel> selected = m_cubit->state().selectedTickets;
    std::vector<TicketModel> withPhones;
    std::copy_if(selected.begin(), selected.end(), std::back_inserter(withPhones),
                 [](const TicketModel &ticket) { return ticket.hasCourtesyDevice; });
    std::optional<QHash<QString, bool>> answers;
    const QPointer<TicketList> alive = this;
    if (!withPhones.empty()) {
        answers = askLoanPhonesReturned(this, withPhones);
        if (!answers || !alive)
            return;
    }
    QStringList ids;
    for (const TicketModel &ticket : selected)
        if (ticket.id)
            ids.append(*ticket.id);
    launch(m_cubit->closeTicketsBulk(std::move(answers), std::move(ids)));
}

} // namespace korvan
