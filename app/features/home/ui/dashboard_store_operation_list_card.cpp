/*
 * Lists the holder's operations, each row with a title, the day it was created and a badge for
 * each of its types. A change of the holder or the theme empties the body and builds it anew:
 * fillListCardStatus deals with the states that have no rows, and operationRow makes one button
 * for each operation. A click hands the operation to openOperation, which other code can call too.
 */
#include "features/home/ui/dashboard_store_operation_list_card.h"

#include "core/routes/app_router.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/plain_label.h"
#include "features/home/blocs/dashboard_store_operation_list_cubit.h"
#include "features/home/ui/dashboard_badges.h"
#include "features/home/ui/dashboard_list_body.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// The customer's name wins, then the reference, then a fixed text. Trimming serves the test alone:
// a reference of blanks is passed over, while any other is shown exactly as stored.
QString operationTitle(const OperationModel &operation)
{
    if (operation.customer)
        return operation.customer->name;
    if (!operation.reference.trimmed().isEmpty())
        return operation.reference;
    return u"Cliente sconosciuto"_s;
}

} // namespace

// The route gets the id, or an empty one when the operation has none, and the operation itself
// travels along as the extra.
void openOperation(AppRouter &router, const OperationModel &operation)
{
    router.pushNamed(u"operation-form"_s, {{u"id"_s, operation.id.value_or(QString())}}, {}, RouteExtra(operation));
}

DashboardStoreOperationListCard::DashboardStoreOperationListCard(
    AppRouter &router, std::shared_ptr<DashboardStoreOperationListCubit> holder, QWidget *parent)
    : DashboardCardFrame(
          u"dashboardOperationListCard"_s, u"Ultime Operazioni"_s, KorvanIcon::work, QColor(0x2196F3),
          [&router] { router.pushNamed(u"operations"_s); }, parent),
      m_router(router),
      m_holder(std::move(holder))
{
    // Rendering starts from scratch each time, so the same call serves data changes, theme changes
    // and the first drawing.
    connect(m_holder.get(), &StateHolder::changed, this, [this] { render(); });
    followKorvanTheme(*this, [this] { render(); });
    render();
}

void DashboardStoreOperationListCard::render()
{
    emptyLayoutLater(*body());
    const DashboardStoreOperationListState &state = m_holder->state();
    // On false the body already holds its message or busy mark, and adding a row list would put a
    // second item beside it.
    if (!fillListCardStatus(*body(), *this, state.status, state.rows.empty(), u"operationCard"_s,
                            u"Nessun servizio recente."_s))
        return;
    CardRowList rows(*body(), *this);
    for (const OperationModel &operation : state.rows)
        rows.add(operationRow(operation, rows.content()));
}

QWidget *DashboardStoreOperationListCard::operationRow(const OperationModel &operation, QWidget *parent)
{
    QPushButton *row = cardRow(u"operationCardRow"_s, parent);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    auto *title = new ElidedLabel(operationTitle(operation), row);
    title->setObjectName(u"operationCardTitle"_s);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    top->addWidget(title, 1);
    auto *date = new PlainLabel(paddedDayMonth(operation.createdAt), row);
    date->setObjectName(u"operationCardDate"_s);
    date->setStyleSheet(u"color: %1;"_s.arg(KorvanThemeContext::of(this).secondaryText().name()));
    top->addWidget(date);
    column->addLayout(top);
    // Made without a parent because addLayout below hands it over to the column; a layout that
    // already had a parent could not be added.
    auto *badges = new FlowLayout(nullptr, 4);
    // The badge's text is also the key to its colour.
    for (const QString &text : operationTypeBadges(operation))
        badges->addWidget(colourBadge(text, operationBadgeColour(text), row));
    column->addLayout(badges);
    // A QPushButton works out its size from its own text and icon and ignores a layout placed
    // inside it. The height is therefore taken from the column, and only after the badges are in.
    row->setMinimumHeight(column->sizeHint().height());
    // The row keeps its own copy of the operation, so a later change of the holder's rows cannot
    // invalidate it.
    connect(row, &QPushButton::clicked, this, [this, operation] { openOperation(m_router, operation); });
    return row;
}

} // namespace korvan
