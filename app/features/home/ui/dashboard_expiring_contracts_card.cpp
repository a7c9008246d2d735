/*
 * Lists expiring contracts as clickable rows in the shared card frame. The rows come from the
 * cubit's state, and each state or theme change empties the body and builds it again. The status
 * helper runs first and decides whether rows are drawn at all. A row combines customer, attachment
 * mark, expiry badge, phone and line badges. Clicking it opens that operation, while a click
 * elsewhere on the card goes to the operations page.
 */
#include "features/home/ui/dashboard_expiring_contracts_card.h"

#include "core/routes/app_router.h"
#include "core/theme/korvan_theme_context.h"
#include "core/time/clock.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/plain_label.h"
#include "features/home/blocs/dashboard_expiring_contracts_cubit.h"
#include "features/home/ui/dashboard_badges.h"
#include "features/home/ui/dashboard_list_body.h"
#include "features/home/ui/dashboard_store_operation_list_card.h"
#include "features/operations/data/operations_repository.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

// The callback captures the router parameter rather than m_router, because the base class is
// constructed before the members. Both refer to the same router, which must outlive the card.
DashboardExpiringContractsCard::DashboardExpiringContractsCard(AppRouter &router,
                                                               std::shared_ptr<DashboardExpiringContractsCubit> holder,
                                                               std::shared_ptr<Clock> clock, QWidget *parent)
    : DashboardCardFrame(
          u"dashboardExpiringContractsCard"_s, u"Contratti in scadenza"_s, KorvanIcon::eventRepeat, QColor(0xFF9800),
          [&router] { router.pushNamed(u"operations"_s); }, parent),
      m_router(router),
      m_holder(std::move(holder)),
      m_clock(std::move(clock))
{
    // The base constructor has already made the body layout, so render() can use it from the first
    // call on.
    connect(m_holder.get(), &StateHolder::changed, this, [this] { render(); });
    followKorvanTheme(*this, [this] { render(); });
    render();
}

void DashboardExpiringContractsCard::render()
{
    emptyLayoutLater(*body());
    const DashboardExpiringContractsState &state = m_holder->state();
    // False means that no rows are to follow, so the list isn't created.
    if (!fillListCardStatus(*body(), *this, state.status, state.rows.empty(), u"expiringCard"_s,
                            u"Nessun contratto in scadenza."_s))
        return;
    CardRowList rows(*body(), *this);
    for (const OperationModel &operation : state.rows)
        rows.add(contractRow(operation, rows.content()));
}

QWidget *DashboardExpiringContractsCard::contractRow(const OperationModel &operation, QWidget *parent)
{
    const QColor secondary = KorvanThemeContext::of(this).secondaryText();
    QPushButton *row = cardRow(u"expiringCardRow"_s, parent);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    // An operation may have no customer; the name then falls back to this text, and the phone
    // below stays empty and gets no label.
    auto *name = new ElidedLabel(operation.customer ? operation.customer->name : u"Cliente sconosciuto"_s, row);
    name->setObjectName(u"expiringCardCustomer"_s);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    top->addWidget(name, 1);
    if (!operation.attachments.isEmpty()) {
        auto *clip = new PlainLabel(row);
        clip->setObjectName(u"expiringCardAttachments"_s);
        setIconPixmap(*clip, KorvanIcon::attachFile, 14, secondary);
        top->addWidget(clip);
    }
    // Without an expiry date the row simply has no badge. The clock is read at drawing time, so
    // the remaining days are those of the last render().
    if (const std::optional<QDateTime> expiry = OperationsRepository::getEarliestExpiration(operation)) {
        const ExpiryBadge badge = expiryBadge(*expiry, m_clock->now());
        QLabel *label = colourBadge(badge.text, badge.colour, row);
        label->setObjectName(u"expiringCardBadge"_s);
        top->addWidget(label);
    }
    column->addLayout(top);
    auto *second = new QHBoxLayout;
    const QString phone = operation.customer ? operation.customer->phoneNumber : QString();
    if (!phone.isEmpty()) {
        auto *phoneLabel = new PlainLabel(phone, row);
        phoneLabel->setObjectName(u"expiringCardPhone"_s);
        phoneLabel->setStyleSheet(u"color: %1; font-size: 11px;"_s.arg(secondary.name()));
        second->addWidget(phoneLabel);
    }
    auto *lines = new QWidget(row);
    auto *lineRow = new QHBoxLayout(lines);
    lineRow->setContentsMargins(0, 0, 0, 0);
    lineRow->setSpacing(4);
    for (const OperationDetailModel &line : operation.details) {
        // Lines that yield no text are skipped, so there may be fewer badges than lines, or none.
        if (const std::optional<QString> text = expiringLineBadge(line)) {
            QLabel *badge = colourBadge(*text, secondary, lines);
            badge->setObjectName(u"expiringCardLine"_s);
            lineRow->addWidget(badge);
        }
    }
    lineRow->addStretch(1);
    // The stretch counts as one item, so more than 1 means at least one badge was added.
    if (lineRow->count() > 1) {
        // Many lines scroll sideways rather than widen the card.
        auto *sideways = new QScrollArea(row);
        sideways->setFrameShape(QFrame::NoFrame);
        sideways->setWidgetResizable(true);
        sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sideways->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Measured after the badges are in, because the height depends on them.
        sideways->setFixedHeight(lines->sizeHint().height() + 4);
        sideways->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
        // The scroll area takes over the strip, which until now belonged to the row.
        sideways->setWidget(lines);
        second->addWidget(sideways, 1);
    } else {
        // The strip is in no layout yet, so it can be deleted at once together with its own
        // layout. The stretch takes its place and keeps the phone number at the left.
        delete lines;
        second->addStretch(1);
    }
    column->addLayout(second);
    // A push button doesn't derive its height from the layout inside it. Set once both lines are
    // in place, this minimum keeps them from being cut off.
    row->setMinimumHeight(column->sizeHint().height());
    // The operation is captured by value, since the row may be clicked after the state's list has
    // changed.
    connect(row, &QPushButton::clicked, this, [this, operation] { openOperation(m_router, operation); });
    return row;
}

} // namespace korvan
