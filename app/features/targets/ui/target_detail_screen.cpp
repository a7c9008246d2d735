/*
 * Shows how one target is going, following the state of a TargetDetailCubit. The constructor
 * builds the fixed parts once: the bar, the date range, and a stack of spinner, failure notice and
 * tabs. After that the cubit's changed signal runs render, which updates the texts, picks the page
 * and refills both tabs when the figures or the target differ from those last shown. Clicks go out
 * through Actions, with the target taken from the cubit's state at that moment.
 */
#include "features/targets/ui/target_detail_screen.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme_context.h"
#include "core/utils/italian_format.h"
#include "core/widgets/centred_column.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/page_app_bar.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/whole_tabs.h"
#include "features/targets/blocs/target_detail_cubit.h"
#include "features/targets/ui/centred_notice.h"
#include "features/targets/ui/pacing_icons.h"
#include "features/targets/ui/target_detail_cards.h"
#include "features/targets/ui/target_list_card.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Positions in m_pages. The constructor has to insert the pages in this order, because a stacked
// layout appends a page whose index lies past its end and the numbers would no longer match.
constexpr int kBusyPage = 0;
constexpr int kNoProgressPage = 1;
constexpr int kTabsPage = 2;

// Adds a tab with a scrolling column and returns the column's layout, which the fill methods later
// empty and refill. The tab's index is kept for repainting its icon, so tabs must not be inserted
// before it or moved afterwards.
QVBoxLayout *scrollingTab(QTabWidget *tabs, const QString &title, KorvanIcon icon)
{
    auto *tab = new QWidget(tabs);
    QWidget *column = centredScrollingColumn(tab, 1100);
    auto *rows = new QVBoxLayout(column);
    rows->setSpacing(12);
    const int index = tabs->addTab(tab, title);
    const auto paintGlyph = [tabs, index, icon] {
        tabs->setTabIcon(index, korvanIcon(icon, KorvanThemeContext::of(tabs).secondaryText()));
    };
    // The painter is registered for theme changes and then called once by hand, so the icon is
    // there from the start.
    followKorvanTheme(*tab, paintGlyph);
    paintGlyph();
    return rows;
}

// The title goes into markup and is escaped here; the count goes into a plain label as it is.
QWidget *headingRow(const QString &title, const QString &count, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 0);
    // Phone-wide, the title wraps rather than widen the page past the window.
    auto *heading = new MarkupLabel(u"<b>%1</b>"_s.arg(title.toHtmlEscaped()), row);
    heading->setWordWrap(true);
    line->addWidget(heading, 1);
    auto *counter = new PlainLabel(count, row);
    counter->setObjectName(u"headingCount"_s);
    line->addWidget(counter);
    return row;
}

} // namespace

TargetDetailScreen::TargetDetailScreen(std::shared_ptr<TargetDetailCubit> cubit, Actions actions, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_actions(std::move(actions))
{
    setObjectName(u"targetDetailScreen"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The parameter has been moved from by now, so the callback has to come from the member.
    m_bar = new PageAppBar(QString(), m_actions.back, this);
    auto *refresh = new QToolButton(m_bar);
    refresh->setObjectName(u"recalculateTargetButton"_s);
    refresh->setToolTip(u"Ricalcola avanzamento"_s);
    refresh->setAutoRaise(true);
    setThemedIcon(*refresh, KorvanIcon::refresh, [](const KorvanThemeContext &theme) { return theme.primaryText(); });
    // Nothing is drawn here: the page changes when the cubit signals a new state and render runs.
    connect(refresh, &QToolButton::clicked, this, [this] { launch(m_cubit->refresh()); });
    auto *edit = new QToolButton(m_bar);
    edit->setObjectName(u"editTargetQuotasButton"_s);
    edit->setToolTip(u"Modifica quote target"_s);
    edit->setAutoRaise(true);
    setThemedIcon(*edit, KorvanIcon::edit, [](const KorvanThemeContext &theme) { return theme.primaryText(); });
    // Reads the target on the click, so the editor gets the current one rather than the one
    // present when the page was built.
    connect(edit, &QToolButton::clicked, this, [this] { m_actions.edit(m_cubit->state().target); });
    m_storeChip = new PlainLabel(m_bar);
    m_storeChip->setObjectName(u"targetDetailStoreChip"_s);
    m_storeChip->setStyleSheet(
        u"border: 1px solid palette(mid); border-radius: 6px; padding: 1px 6px; font-size: 11px;"_s);
    m_bar->followTitleWith(m_storeChip);
    m_bar->addAction(refresh);
    m_bar->addAction(edit);
    outer->addWidget(m_bar);
    m_range = new PlainLabel(this);
    m_range->setObjectName(u"targetDetailRange"_s);
    m_range->setContentsMargins(56, 0, 0, 4);
    outer->addWidget(m_range);

    auto *body = new QWidget(this);
    outer->addWidget(body, 1);
    m_pages = new QStackedLayout(body);
    m_pages->insertWidget(kBusyPage, centredProgressSpinner(40, body));
    // The notice's button runs the same refresh as the one in the bar, so the user can try again
    // from the page that replaces the tabs.
    const CentredNotice failed =
        centredNotice(body, NoticeGlyph{KorvanIcon::error, QColor(0xFFBDBDBD)},
                      new PlainLabel(u"Impossibile calcolare l'avanzamento del target."_s, body),
                      u"targetDetailNoProgress"_s, u"Riprova"_s, [this] { launch(m_cubit->refresh()); });
    setButtonTextIcon(*failed.button, KorvanIcon::refresh);
    m_pages->insertWidget(kNoProgressPage, failed.page);
    m_tabs = new QTabWidget(body);
    m_tabs->setObjectName(u"targetDetailTabs"_s);
    keepTabsWhole(*m_tabs);
    // Both columns have to exist before render and placeSpacing run at the end of the constructor,
    // since these use them without a null check.
    m_storeColumn = scrollingTab(m_tabs, u"Obiettivi Negozio"_s, KorvanIcon::store);
    m_staffColumn = scrollingTab(m_tabs, u"Avanzamento Addetti"_s, KorvanIcon::people);
    m_pages->insertWidget(kTabsPage, m_tabs);

    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    // The signal reports only later changes, so the state the cubit already holds is drawn by
    // hand, once all the widgets are in place.
    render();
    placeSpacing();
}

// The tabs' outer spacing follows the window: 24 from 900 logical pixels on, 16 below.
void TargetDetailScreen::placeSpacing()
{
    // Measures the top-level window and not this page, so a page narrower than its window still
    // gets the wide spacing. At 899 the spacing is 16, at 900 it is 24.
    const int spacing = window()->width() >= 900 ? 24 : 16;
    for (QVBoxLayout *column : {m_storeColumn, m_staffColumn})
        column->setContentsMargins(spacing, spacing, spacing, spacing);
}

void TargetDetailScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The window's width may have crossed the limit, or the page may have been placed in its real
    // window only after the constructor ran.
    placeSpacing();
}

// The bar and the range are set on each run, since that is cheap; the cards are replaced only when
// needed, as rebuilding them would fold the members' rows again.
void TargetDetailScreen::render()
{
    const auto &state = m_cubit->state();
    const TargetModel &target = state.target;
    m_bar->setTitle(formatMonthYear(target.startDay.date()));
    m_storeChip->setText(target.store ? target.store->name : u"Negozio"_s);
    m_range->setText(formatTargetRange(target.startDay, target.endDay));
    // The spinner and the failure notice show only while there are no figures at all. A refresh
    // over existing figures leaves the tabs up, even when its status is loading.
    if (!state.progress) {
        m_pages->setCurrentIndex(state.status == TargetDetailStatus::loading ? kBusyPage : kNoProgressPage);
        return;
    }
    m_pages->setCurrentIndex(kTabsPage);
    // The cards are made anew only when the figures or the target changed: a failed refresh keeps them.
    if (m_shownProgress == state.progress && m_shownTarget == target)
        return;
    // Remembered as copies, so the next state is compared by value. Both start empty, which makes
    // the first state with a progress always build the cards.
    m_shownProgress = state.progress;
    m_shownTarget = target;
    fillStoreTab(*state.progress);
    fillStaffTab(target, *state.progress);
}

void TargetDetailScreen::fillStoreTab(const TargetProgressModel &progress)
{
    emptyLayoutLater(*m_storeColumn);
    // The cards belong to the widget that carries the layout, so they scroll with the column.
    QWidget *parent = m_storeColumn->parentWidget();
    m_storeColumn->addWidget(targetSummaryCard(progress, parent));
    m_storeColumn->addWidget(headingRow(u"Dettaglio per Categoria di Prodotto"_s,
                                        u"%1 categorie attive"_s.arg(progress.countTotalActive()), parent));
    // Categories without thresholds get a card too, in grey, although the heading above counts
    // just the active ones.
    for (const CategoryProgress &category : progress.categories) {
        // The card keeps its own copy of the category for the click, while the target is read from
        // the cubit at that time. The two empty values stand for the whole store instead of a
        // member.
        m_storeColumn->addWidget(targetCategoryCard(
            category,
            [this, category] {
                m_actions.openOperations(m_cubit->state().target, category, std::nullopt, std::nullopt);
            },
            parent));
    }
    m_storeColumn->addStretch(1);
}

// Shows a card for each member who is not known to be inactive, or a notice if none is left.
void TargetDetailScreen::fillStaffTab(const TargetModel &target, const TargetProgressModel &progress)
{
    emptyLayoutLater(*m_staffColumn);
    QWidget *parent = m_staffColumn->parentWidget();
    // Holds pointers into the target's list, valid only while this method runs; what a click needs
    // later is copied into its callback.
    std::vector<const IndividualTargetModel *> shown;
    for (const IndividualTargetModel &share : target.individualTargets) {
        // A share without a staff record stays in the list; it drops out only when the record is
        // there and says inactive. The heading counts what is left: five shares with one inactive
        // member read as 4.
        if (!share.staff || share.staff->isActive)
            shown.push_back(&share);
    }
    if (shown.empty()) {
        auto *icon = new PlainLabel(parent);
        icon->setObjectName(u"targetDetailNoStaffIcon"_s);
        setIconPixmap(*icon, KorvanIcon::groupOff, 48, QColor(0xFFBDBDBD));
        icon->setAlignment(Qt::AlignCenter);
        m_staffColumn->addWidget(icon);
        auto *none = new MarkupLabel(u"<b>Nessun addetto associato a questo target.</b>"_s, parent);
        none->setObjectName(u"targetDetailNoStaff"_s);
        none->setAlignment(Qt::AlignCenter);
        m_staffColumn->addWidget(none);
        m_staffColumn->addStretch(1);
        return;
    }
    m_staffColumn->addWidget(
        headingRow(u"Avanzamento e Quote Collaboratori"_s, u"%1 collaboratori"_s.arg(shown.size()), parent));
    for (const IndividualTargetModel *share : shown) {
        const QString staffId = share->staffId;
        // The lookup's result goes on as a pointer, and the card copes with null by showing only
        // its header. The id is captured by value because the share may be gone when a row is
        // clicked; the name comes back from the card as it was displayed there.
        m_staffColumn->addWidget(targetStaffCard(
            *share, progress.staff(staffId),
            [this, staffId](const CategoryProgress &category, const QString &name) {
                m_actions.openOperations(m_cubit->state().target, category, staffId, name);
            },
            parent));
    }
    m_staffColumn->addStretch(1);
}

} // namespace korvan
