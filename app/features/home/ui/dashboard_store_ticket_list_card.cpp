/*
 * Lists the holder's tickets, each row with a coloured status bar, the customer above the model,
 * and the day of creation. The constructor subscribes to the holder and the theme, and either one
 * causes a full rebuild through render. There fillListCardStatus handles loading, failure and an
 * empty list, and only a ready list with rows reaches ticketRow. A click opens the form with the
 * ticket the row was built from.
 */
#include "features/home/ui/dashboard_store_ticket_list_card.h"

#include "core/routes/app_router.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/plain_label.h"
#include "features/home/blocs/dashboard_store_ticket_list_cubit.h"
#include "features/home/ui/dashboard_badges.h"
#include "features/home/ui/dashboard_list_body.h"
#include "features/tickets/models/ticket_status_visuals.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// The base class gets the router parameter for its tap handler, as m_router is not yet bound while
// the base is being constructed.
DashboardStoreTicketListCard::DashboardStoreTicketListCard(AppRouter &router,
                                                           std::shared_ptr<DashboardStoreTicketListCubit> holder,
                                                           QWidget *parent)
    : DashboardCardFrame(
          u"dashboardTicketListCard"_s, u"Ticket recenti"_s, KorvanIcon::settings, QColor(0x2196F3),
          [&router] { router.pushNamed(u"tickets"_s); }, parent),
      m_router(router),
      m_holder(std::move(holder))
{
    connect(m_holder.get(), &StateHolder::changed, this, [this] { render(); });
    followKorvanTheme(*this, [this] { render(); });
    render();
}

void DashboardStoreTicketListCard::render()
{
    // Every path below adds to the body, so the former content has to leave it first.
    emptyLayoutLater(*body());
    const DashboardStoreTicketListState &state = m_holder->state();
    // The prefix names the state widgets: ticketCardBusy, ticketCardError and ticketCardEmpty.
    if (!fillListCardStatus(*body(), *this, state.status, state.rows.empty(), u"ticketCard"_s,
                            u"Nessun ticket recente."_s))
        return;
    CardRowList rows(*body(), *this);
    for (const TicketModel &ticket : state.rows)
        rows.add(ticketRow(ticket, rows.content()));
}

QWidget *DashboardStoreTicketListCard::ticketRow(const TicketModel &ticket, QWidget *parent)
{
    // Read once per row and shared by the model and the date; the theme subscription renders again
    // when it changes.
    const QString secondary = KorvanThemeContext::of(this).secondaryText().name();
    QPushButton *row = cardRow(u"ticketCardRow"_s, parent);
    // The button does not grow with the layout inside it, so the height that fits two lines of
    // text is set by hand.
    row->setMinimumHeight(44);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 2, 4, 2);
    auto *bar = new QFrame(row);
    bar->setObjectName(u"ticketCardStatus"_s);
    bar->setFixedSize(4, 30);
    // The status is shown by this colour alone, with no text beside it, and it comes from
    // TicketStatusVisuals and not from the theme.
    bar->setStyleSheet(
        u"background: %1; border-radius: 2px;"_s.arg(TicketStatusVisuals::of(ticket.ticketStatus).color.name()));
    line->addWidget(bar);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *customer = new ElidedLabel(ticket.customer ? ticket.customer->name : u"Cliente sconosciuto"_s, row);
    customer->setObjectName(u"ticketCardCustomer"_s);
    QFont bold = customer->font();
    bold.setBold(true);
    customer->setFont(bold);
    texts->addWidget(customer);
    // Customer and model fall back separately, so a ticket that lacks one still shows the other.
    auto *model = new ElidedLabel(ticket.targetModelName.value_or(u"Modello sconosciuto"_s), row);
    model->setObjectName(u"ticketCardModel"_s);
    model->setStyleSheet(u"color: %1;"_s.arg(secondary));
    texts->addWidget(model);
    // The texts take all the spare width, while the bar and the date keep their own; a long name
    // is therefore shortened before the date is pushed out.
    line->addLayout(texts, 1);
    auto *date = new PlainLabel(paddedDayMonth(ticket.createdAt), row);
    date->setObjectName(u"ticketCardDate"_s);
    date->setStyleSheet(u"color: %1;"_s.arg(secondary));
    line->addWidget(date);
    // Captured by value, because the reference into the holder's rows need not outlive this
    // render. A ticket without an id passes an empty one.
    connect(row, &QPushButton::clicked, this, [this, ticket] {
        m_router.pushNamed(u"ticket-form"_s, {{u"id"_s, ticket.id.value_or(QString())}}, {}, RouteExtra(ticket));
    });
    return row;
}

} // namespace korvan
