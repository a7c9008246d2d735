/*
 * Shows the month's target progress as a card whose content is replaced as a whole rather than
 * updated in place. The cubit's state, the theme, the session and the card's width each lead to
 * rebuild(), which picks a spinner, a failure text, a prompt to set a target or the full content.
 * The member, the store, the toggle and the width band are kept in the card itself, so they
 * outlast the widgets built from them. The full content sorts the active categories into those in
 * line and those behind, and clicks leave through the Actions callbacks.
 */
#include "features/targets/ui/dashboard_target_hero_card.h"

#include "core/blocs/session/session_cubit.h"
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/time/clock.h"
#include "core/utils/italian_format.h"
#include "core/widgets/beside_or_under.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/max_extent_grid.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "features/targets/blocs/dashboard_target_progress_cubit.h"
#include "features/targets/ui/pacing_theme.h"
#include "features/targets/ui/pacing_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Below this width the type, the gaps and the details button are the smaller ones; resizeEvent
// turns it into m_compact.
constexpr int kCompactBelow = 600;
constexpr int kFooterGap = 6;

// One of the two targets is enough: a category with S1 at 0 and S2 at 5 still counts as active,
// one with both at 0 is left off the card.
bool isActive(const CategoryProgress &category)
{
    return category.targetS1 >= 1 || category.targetS2 >= 1;
}

// Takes its accent and background from the pacing theme, so the footer's counts share the colours
// of the tiles they sum up.
QLabel *badge(const QString &text, TargetPacingStatus look, QWidget *parent, const QString &objectName)
{
    const PacingTheme &theme = PacingTheme::of(look);
    auto *label = new PlainLabel(text, parent);
    label->setObjectName(objectName);
    label->setStyleSheet(u"color: %1; background: %2; border-radius: 8px; padding: 2px 8px; font-weight: bold;"_s.arg(
        theme.accent.name(), theme.background.name()));
    return label;
}

// The widest a tile may be for a card of this width. At 800 it is 260 and at 500 it is 200, while
// at 300 it is 320, more than the card itself, so that tiles need not share a row. The limits 310
// and 700 are also in resizeEvent's band.
int maxTileWidth(int cardWidth)
{
    if (cardWidth > 700)
        return 260;
    return cardWidth >= 310 ? 200 : 320;
}

} // namespace

DashboardTargetHeroCard::DashboardTargetHeroCard(std::shared_ptr<DashboardTargetProgressCubit> cubit,
                                                 std::shared_ptr<SessionCubit> session, std::shared_ptr<Clock> clock,
                                                 Actions actions, QWidget *parent)
    : QFrame(parent),
      m_cubit(std::move(cubit)),
      m_session(std::move(session)),
      m_clock(std::move(clock)),
      m_actions(std::move(actions))
{
    setObjectName(u"dashboardTargetHeroCard"_s);
    setFrameShape(QFrame::StyledPanel);
    m_column = new QVBoxLayout(this);
    // The card is the context of the connection, so Qt drops it when the card is destroyed, even
    // though the shared cubit may live on.
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { rebuild(); });
    // The banner's tint, the glyphs and the pill take the theme's colours when built: a new theme builds again.
    followKorvanTheme(*this, [this] { rebuild(); });
    if (m_session) {
        const auto follow = [this] { showFor(m_session->state().currentStaffMember, m_session->state().currentStore); };
        connect(m_session.get(), &StateHolder::changed, this, follow);
        // The session signals changes alone, so the member and store already signed in are fetched
        // once by hand.
        follow();
    }
    // A card given no session gets its content here, without member or store until showFor is
    // called.
    rebuild();
}

void DashboardTargetHeroCard::showFor(std::optional<StaffMemberModel> member, std::optional<StoreModel> store)
{
    m_member = std::move(member);
    m_store = std::move(store);
    rebuild();
}

void DashboardTargetHeroCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The card changes shape at a few widths only: the tiles' widest size, the banner's toggle, the
    // no-target button and the compact type.
    const int width = event->size().width();
    // Counts how many limits the width falls under, which numbers the bands from 0 (over 700) to 5
    // (under 310): 650 gives 1, 500 gives 3. The limits repeat those of maxTileWidth (310 and
    // 700), inLineBanner (460), noTargetCard (520) and kCompactBelow. One changed there must
    // change here too, or the card keeps its old shape when it crosses it.
    const int band =
        int(width < 310) + int(width < 460) + int(width < 520) + int(width < kCompactBelow) + int(width <= 700);
    // Content is built again on crossing a limit, not at each pixel of a drag. m_widthBand starts
    // at -1, which no width yields, so the first resize always builds and replaces what was laid
    // out before the real width was known.
    if (band != m_widthBand) {
        m_widthBand = band;
        m_compact = width < kCompactBelow;
        rebuild();
    }
}

void DashboardTargetHeroCard::rebuild()
{
    // The old content may hold the very button whose click led here, as the banner's toggle does,
    // so it must not be destroyed while that click is still being delivered.
    emptyLayoutLater(*m_column);
    const DashboardTargetProgressState &state = m_cubit->state();
    QWidget *content = nullptr;
    // The order of the tests decides what wins. Loading hides figures that are already there, a
    // failure with a target and progress at hand goes on showing them, and noTarget overrules
    // figures left in the state. The last branch also takes any other status that lacks a target
    // or its progress.
    if (state.status == DashboardTargetProgressStatus::initial ||
        state.status == DashboardTargetProgressStatus::loading)
        content = loadingCard();
    else if (state.target && state.progress && state.status != DashboardTargetProgressStatus::noTarget)
        content = heroContent();
    // A failed load is never a month without target.
    else if (state.status == DashboardTargetProgressStatus::failure)
        content = failedCard();
    else
        content = noTargetCard();
    m_column->addWidget(content);
}

QWidget *DashboardTargetHeroCard::loadingCard()
{
    QWidget *box = centredProgressSpinner(24, this);
    box->setObjectName(u"targetCardLoading"_s);
    box->setFixedHeight(160);
    return box;
}

QWidget *DashboardTargetHeroCard::failedCard()
{
    auto *label = new PlainLabel(u"Impossibile calcolare l'avanzamento del target."_s, this);
    label->setObjectName(u"targetCardFailure"_s);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(120);
    return label;
}

QWidget *DashboardTargetHeroCard::noTargetCard()
{
    auto *box = new QWidget(this);
    box->setObjectName(u"targetCardNoTarget"_s);
    // Read while building, so the choice between a column and a row holds until resizeEvent sees
    // the width cross 520 and builds again.
    const bool narrow = width() < 520;
    QBoxLayout *row = narrow ? static_cast<QBoxLayout *>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    const std::optional<StoreModel> &store = m_store;
    auto *flag = new PlainLabel(box);
    flag->setObjectName(u"targetCardNoTargetIcon"_s);
    setIconPixmap(*flag, KorvanIcon::flag, 24, KorvanThemeContext::of(this).primary());
    // The label reads markup, so the month and the store's name are escaped. Both go into one arg
    // call, which fills the places in a single pass, so a "%1" within a store's name stays as it
    // is.
    auto *text =
        new MarkupLabel(u"<b>Nessun obiettivo per %1</b><br>Imposta i target di %2 per monitorare le medie "
                        u"giornaliere richieste e il ritmo di vendita."_s.arg(
                            formatMonthYear(m_clock->now().date()).toHtmlEscaped(),
                            store && !store->name.isEmpty() ? store->name.toHtmlEscaped() : u"questo negozio"_s),
                        box);
    text->setObjectName(u"targetCardNoTargetText"_s);
    text->setWordWrap(true);
    auto *set = new QPushButton(u"Imposta Target"_s, box);
    set->setObjectName(u"setTargetButton"_s);
    setButtonTextIcon(*set, KorvanIcon::add);
    connect(set, &QPushButton::clicked, this, [this] { m_actions.openList(); });
    row->addWidget(flag, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    row->addWidget(set);
    return box;
}

// Needs both the target and the progress to be present, as rebuild() checks before calling it;
// they are dereferenced here without another test.
QWidget *DashboardTargetHeroCard::heroContent()
{
    const DashboardTargetProgressState &state = m_cubit->state();
    const std::optional<StaffMemberModel> &member = m_member;
    // Without a member the view is the personal one, under the name "Ospite" and with no id.
    const bool storeView =
        member && (member->systemRole == SystemRole::manager || member->systemRole == SystemRole::admin);
    const QString name = member && !member->name.isEmpty() ? member->name : u"Ospite"_s;
    const TargetProgressModel shown =
        storeView ? *state.progress : state.getEffectiveStaffProgress(member ? member->id : std::nullopt, name);
    QList<CategoryProgress> active;
    QList<CategoryProgress> inLine;
    QList<CategoryProgress> behind;
    // Each active category goes into exactly one of the two lists, so their sizes add up to that
    // of active, which the banner's "su" figure relies on.
    for (const CategoryProgress &category : shown.categories) {
        if (!isActive(category))
            continue;
        active.append(category);
        (category.isBehind() ? behind : inLine).append(category);
    }

    auto *box = new QWidget(this);
    box->setObjectName(u"targetCardHero"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(m_compact ? 8 : 12);
    auto *header = new QHBoxLayout;
    auto *icon = new PlainLabel(box);
    icon->setObjectName(u"targetCardHeroIcon"_s);
    setIconPixmap(*icon, KorvanIcon::trendingUp, 24, palette().color(QPalette::HighlightedText));
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(u"background: palette(highlight); border-radius: 10px;"_s);
    auto *titles = new QVBoxLayout;
    // Taken from the store's progress in both views. 5 gives "Mancano 5 gg", 1 gives "Ultimo
    // giorno!", and 0 or less gives "Mese concluso".
    const int remaining = state.progress->remainingWorkingDays;
    const QString pill = remaining > 1    ? u"Mancano %1 gg"_s.arg(remaining)
                         : remaining == 1 ? u"Ultimo giorno!"_s
                                          : u"Mese concluso"_s;
    const KorvanRoleColours &roles = KorvanThemeContext::of(this).roles();
    auto *caption = new MarkupLabel(
        u"<span style='font-size:11px'><b>%1</b></span>  "
        u"<span style='background:%3; color:%4'> %2 </span>"_s.arg(
            storeView ? u"RITMO NEGOZIO PER OGGI"_s : u"IL TUO RITMO PER OGGI"_s, pill.toHtmlEscaped(),
            styleSheetColour(roles.tint(roles.warning)).toHtmlEscaped(), roles.warning.name().toHtmlEscaped()),
        box);
    caption->setObjectName(u"targetCardCaption"_s);
    caption->setWordWrap(true);
    const std::optional<StoreModel> &store = m_store;
    QString title;
    if (storeView)
        title = u"Obiettivi di %1 per oggi"_s.arg(store && !store->name.isEmpty() ? store->name : u"Negozio"_s);
    else
        title = member ? u"Cosa portare a casa oggi, "_s + name : u"Obiettivi personali per oggi"_s;
    // The size is filled in first and the title last, since chained arg calls search the text
    // again: a "%2" inside a store's or member's name is then not taken for a place to fill.
    auto *titleLabel =
        new MarkupLabel(u"<b style='font-size:%1px'>%2</b>"_s.arg(m_compact ? 15 : 18).arg(title.toHtmlEscaped()), box);
    titleLabel->setObjectName(u"targetCardTitle"_s);
    titleLabel->setWordWrap(true);
    titles->addWidget(caption);
    titles->addWidget(titleLabel);
    header->addWidget(icon);
    header->addLayout(titles, 1);
    // The click handlers keep their own copy, as the cubit's state may have been replaced by the
    // time the button is pressed.
    const TargetModel target = *state.target;
    if (m_compact) {
        auto *details = new QToolButton(box);
        details->setObjectName(u"targetCardDetails"_s);
        details->setToolTip(u"Dettagli target"_s);
        details->setIcon(korvanIcon(KorvanIcon::chevronRight, palette().text().color()));
        connect(details, &QToolButton::clicked, this, [this, target] { m_actions.openDetail(target); });
        header->addWidget(details);
    } else {
        auto *details = new QPushButton(u"Dettagli"_s, box);
        details->setObjectName(u"targetCardDetails"_s);
        setButtonTextIcon(*details, KorvanIcon::chevronRight);
        connect(details, &QPushButton::clicked, this, [this, target] { m_actions.openDetail(target); });
        header->addWidget(details);
    }
    column->addLayout(header);

    if (active.isEmpty()) {
        auto *none = new PlainLabel(u"Nessun obiettivo attivo configurato per questo mese."_s, box);
        none->setObjectName(u"targetCardNothingActive"_s);
        column->addWidget(none);
    } else {
        if (!inLine.isEmpty())
            column->addWidget(inLineBanner(inLine, active.size(), behind.size(), storeView));
        // By default the tiles are those behind, and the banner's toggle adds the others. If no
        // category is in line there is no banner and no toggle, but then active and behind hold
        // the same categories, so a toggle left on changes nothing.
        const QList<CategoryProgress> &tiles = m_showAll ? active : behind;
        if (!tiles.isEmpty()) {
            const int spacing = m_compact ? 8 : 10;
            auto *grid = new MaxExtentGrid(maxTileWidth(width()), m_compact ? 176 : 168, spacing, box);
            grid->setObjectName(u"pacingTiles"_s);
            for (const CategoryProgress &category : tiles) {
                // The store's figures for the same category go along, so that a member's tile can
                // show both. The handler copies the category because the lists it comes from end
                // with this method.
                grid->addItem(pacingTile(
                    category, state.progress->category(category.key), storeView,
                    [this, category, storeView] { openOperations(category, storeView); }, grid));
            }
            column->addWidget(grid);
        } else if (behind.isEmpty()) {
            // Reached when nothing is behind and the toggle is off; the banner above still offers
            // the tiles.
            auto *all = new MarkupLabel(u"<i>Tutti gli obiettivi sono in linea col ritmo! 🎉</i>"_s, box);
            all->setObjectName(u"targetCardAllInLine"_s);
            all->setAlignment(Qt::AlignCenter);
            column->addWidget(all);
        }
    }
    column->addWidget(footer(*state.progress));
    return box;
}

// Called with at least one category in line. With 2 in line and 3 behind out of 5, a member reads
// "Sei in linea con 2 obiettivi su 5"; with none behind, the sentence says that all of them are in
// line.
QWidget *DashboardTargetHeroCard::inLineBanner(const QList<CategoryProgress> &inLine, qsizetype active,
                                               qsizetype behind, bool storeView)
{
    const qsizetype count = inLine.size();
    const QString head = storeView ? u"Il negozio è in linea"_s : u"Sei in linea"_s;
    const QString first =
        behind > 0
            ? u"%1 con %2 %3 su %4"_s.arg(head).arg(count).arg(count == 1 ? u"obiettivo"_s : u"obiettivi"_s).arg(active)
            : u"%1 con tutti i %2 obiettivi! 🎉"_s.arg(head).arg(count);
    QStringList labels;
    for (const CategoryProgress &category : inLine)
        labels.append(category.label);
    auto *banner = new QFrame(this);
    banner->setObjectName(u"inLineBanner"_s);
    // The success green's tint of the theme in force, its texts in the card title's colour, which reads on it.
    const KorvanRoleColours &roles = KorvanThemeContext::of(this).roles();
    // The rules name the banner's id because QLabel is a QFrame too: a plain QFrame rule would
    // give each label inside its own background and rounded corners.
    banner->setStyleSheet(u"QFrame#inLineBanner { background: %1; border-radius: 10px; }"
                          u" QFrame#inLineBanner QLabel { color: %2; }"_s.arg(
                              styleSheetColour(roles.tint(roles.success)), roles.cardTitle.name()));
    const bool narrow = width() < 460;
    QBoxLayout *row = narrow ? static_cast<QBoxLayout *>(new QVBoxLayout(banner)) : new QHBoxLayout(banner);
    auto *check = new PlainLabel(banner);
    check->setObjectName(u"inLineBannerIcon"_s);
    setIconPixmap(*check, KorvanIcon::taskAlt, 22, roles.success);
    auto *texts = new QVBoxLayout;
    auto *firstLine = new MarkupLabel(u"<b>%1</b>"_s.arg(first.toHtmlEscaped()), banner);
    firstLine->setObjectName(u"inLineBannerText"_s);
    firstLine->setWordWrap(true);
    // Wide, one line that ends in "…" when the labels do not fit; narrow, they may wrap onto a second line.
    QLabel *second =
        narrow ? new PlainLabel(labels.join(u" • "_s), banner) : new ElidedLabel(labels.join(u" • "_s), banner);
    second->setObjectName(u"inLineBannerLabels"_s);
    second->setWordWrap(narrow);
    // Lets the layout squeeze the label below the width of its text. A minimum of 0 would not do,
    // since Qt reads that as unset and goes back to the label's own minimum hint.
    second->setMinimumWidth(1);
    texts->addWidget(firstLine);
    texts->addWidget(second);
    auto *toggle = new QPushButton(m_showAll ? u"Nascondi ▲"_s : u"Mostra tutti (%1) ▼"_s.arg(count), banner);
    toggle->setObjectName(u"inLineToggle"_s);
    toggle->setFlat(true);
    connect(toggle, &QPushButton::clicked, this, [this] {
        // m_showAll belongs to the card, so the choice survives this rebuild and those that follow
        // a new state, theme or width.
        m_showAll = !m_showAll;
        rebuild();
    });
    auto *lead = new QHBoxLayout;
    lead->addWidget(check, 0, Qt::AlignTop);
    lead->addLayout(texts, 1);
    row->addLayout(lead, 1);
    row->addWidget(toggle, 0, Qt::AlignRight);
    return banner;
}

// Receives the store's progress in the personal view too, so its counts can differ from the
// member's tiles above it.
QWidget *DashboardTargetHeroCard::footer(const TargetProgressModel &store)
{
    auto *band = new QFrame(this);
    band->setObjectName(u"targetCardFooter"_s);
    auto *row = new QHBoxLayout(band);
    // The badges wrap and the link goes under them where the card is too narrow for one line.
    auto *badges = new QWidget(band);
    auto *flow = new FlowLayout(badges, kFooterGap);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(new PlainLabel(u"Negozio:"_s, badges));
    flow->addWidget(badge(u"%1/%2 Presi"_s.arg(store.countAchieved()).arg(store.countTotalActive()),
                          TargetPacingStatus::inLineS2, badges, u"footerTaken"_s));
    flow->addWidget(
        badge(u"%1 In linea"_s.arg(store.countInLineOnly()), TargetPacingStatus::inLineS1, badges, u"footerInLine"_s));
    // Recoverable and critical categories share one badge, which is left out when there are none.
    const int behind = store.countRecoverable() + store.countCritical();
    if (behind > 0)
        flow->addWidget(
            badge(u"%1 Sotto ritmo"_s.arg(behind), TargetPacingStatus::critical, badges, u"footerBehind"_s));
    // The width the badges need on one line, which BesideOrUnder gets to place the link. Starting
    // at minus one gap cancels the gap added after the last badge: widths of 50, 60 and 70 give -6
    // + 56 + 66 + 76 = 192, the 180 of the badges plus two gaps.
    int oneLine = -kFooterGap;
    for (int i = 0; i < flow->count(); ++i)
        oneLine += flow->itemAt(i)->sizeHint().width() + kFooterGap;
    auto *open = new QPushButton(u"Apri analisi completa →"_s, band);
    open->setObjectName(u"targetCardOpenAnalysis"_s);
    open->setFlat(true);
    const TargetModel target = *m_cubit->state().target;
    connect(open, &QPushButton::clicked, this, [this, target] { m_actions.openDetail(target); });
    row->addWidget(new BesideOrUnder(badges, open, oneLine, 0, BesideOrUnder::Trail::natural, band));
    return band;
}

// Runs on a tile's click, so it reads the state of that moment, which may have lost its target
// since the tile was built. No staff id stands for the whole store; the personal view passes the
// state's current one.
void DashboardTargetHeroCard::openOperations(const CategoryProgress &category, bool storeView)
{
    const DashboardTargetProgressState &state = m_cubit->state();
    if (!state.target || !m_actions.openOperations)
        return;
    m_actions.openOperations(*state.target, category, storeView ? std::nullopt : state.currentStaffId);
}

} // namespace korvan
