/*
 * Builds one target's card: a heading with month, store, date range and the edit and delete
 * buttons, then a body, then a button to the details. The constructor makes all of it in one pass
 * from the target and the optional progress. With progress the body is a line of day counts, three
 * pacing cards and a chip for each category that has a quota; without it, two badges with plain
 * counts. The body's helpers append to the column the constructor has installed, so the order of
 * the calls is the order on screen. Clicks on the buttons or on the card end in the actions handed
 * in, which are what the constructor stores.
 */
#include "features/targets/ui/target_list_card.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/utils/italian_format.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"
#include "features/targets/ui/pacing_icons.h"
#include "features/targets/ui/pacing_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the three pacing cards so that their captions line up; chips and badges use smaller
// icons of their own.
constexpr int kCardIconSize = 18;

// A pacing card: icon and caption, the big value with its suffix, and the footer, in a theme's colours.
QWidget *pacingCard(QWidget *parent, const QPixmap &icon, const QString &caption, int value, const QString &suffix,
                    const QString &footer, const PacingTheme &theme, const QString &objectName)
{
    auto *box = new QFrame(parent);
    box->setObjectName(objectName);
    box->setMinimumWidth(180);
    // The rule is tied to the object name because QLabel is itself a QFrame: a bare QFrame
    // selector would draw the box round each label too. The name therefore has to be usable as a
    // style sheet identifier. The four strings are filled in by one call, and %1 serves both
    // selectors.
    box->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }"
                       " QFrame#%1 QLabel { color: %4; background: transparent; border: none; }"_s.arg(
                           objectName, theme.background.name(), theme.border.name(), theme.text.name()));
    auto *column = new QVBoxLayout(box);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    auto *mark = new PlainLabel(box);
    mark->setObjectName(objectName + u"Icon"_s);
    mark->setPixmap(icon);
    top->addWidget(mark);
    // MarkupLabel receives HTML, so the caption is escaped before it goes between the tags; a "<"
    // in it would otherwise be read as markup.
    top->addWidget(new MarkupLabel(u"<b>%1</b>"_s.arg(caption.toHtmlEscaped()), box), 1);
    column->addLayout(top);
    // Number and suffix share one label so that they sit on the same line: value 3 with suffix "/
    // 8" reads "3 / 8", the 3 large and the rest in normal size.
    auto *figure = new MarkupLabel(u"<span style='font-size:22px; font-weight:900'>%1</span> %2"_s.arg(
                                       QString::number(value), suffix.toHtmlEscaped()),
                                   box);
    figure->setObjectName(objectName + u"Value"_s);
    column->addWidget(figure);
    auto *foot = new PlainLabel(footer, box);
    foot->setObjectName(objectName + u"Footer"_s);
    column->addWidget(foot);
    return box;
}

// The chip's icon is its own, by the category's standing, and not the theme's.
QWidget *smartChip(QWidget *parent, const CategoryProgress &category)
{
    // Critical is the starting value and stays when none of the tests below applies, so a category
    // that is not achieved, in line or recoverable shows as late. The order counts: the first
    // match wins, and achieved is asked before in line.
    TargetPacingStatus look = TargetPacingStatus::critical;
    PacingIcon icon = PacingIcon::warning;
    QString ending = u": In ritardo 🔴"_s;
    if (category.isAchieved()) {
        look = TargetPacingStatus::inLineS2;
        icon = PacingIcon::trophy;
        ending = u": Preso! 🎉"_s;
    } else if (category.isInLineOnly()) {
        look = TargetPacingStatus::inLineS1;
        icon = PacingIcon::checkCircleOutline;
        ending = u": In linea ✅"_s;
    } else if (category.status == TargetPacingStatus::recoverable) {
        look = TargetPacingStatus::recoverable;
        icon = PacingIcon::bolt;
        ending = u": Da spingere ⚡"_s;
    }
    const PacingTheme &theme = PacingTheme::of(look);
    auto *chip = new QFrame(parent);
    chip->setObjectName(u"smartChipBox"_s);
    chip->setStyleSheet(u"QFrame#smartChipBox { background: %1; border: 1px solid %2; border-radius: 8px; }"
                        " QFrame#smartChipBox QLabel { color: %3; background: transparent; border: none; }"_s.arg(
                            theme.background.name(), theme.border.name(), theme.text.name()));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(4);
    auto *mark = new PlainLabel(chip);
    mark->setObjectName(u"smartChipIcon"_s);
    mark->setPixmap(pacingPixmap(icon, 14, theme.text));
    row->addWidget(mark);
    // The label goes in unescaped because a PlainLabel is used here, unlike the MarkupLabel texts,
    // which are escaped.
    auto *text = new PlainLabel(category.label + ending, chip);
    text->setObjectName(u"smartChip"_s);
    row->addWidget(text);
    return chip;
}

// The value after its glyph, in the badge's colour, then the label, on a light tint of that colour.
QFrame *metricBadge(QWidget *parent, const QString &label, const QString &value, const QColor &colour, KorvanIcon icon)
{
    auto *badge = new QFrame(parent);
    badge->setObjectName(u"metricBadge"_s);
    // The fill is the badge's own colour at alpha 30 out of 255, roughly 12%. The chained calls
    // fill the lowest place left each time, so red, green and blue must come in that order:
    // 0xFF1E88E5 gives rgba(30,136,229,30).
    badge->setStyleSheet(
        u"QFrame#metricBadge { background: rgba(%1,%2,%3,30); border-radius: 8px; }"_s.arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue()));
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    auto *mark = new PlainLabel(badge);
    mark->setObjectName(u"metricBadgeIcon"_s);
    setIconPixmap(*mark, icon, 16, colour);
    row->addWidget(mark);
    row->addWidget(new MarkupLabel(u"<b style='color:%1'>%2</b> <span style='color:#424242'>%3</span>"_s.arg(
                                       colour.name().toHtmlEscaped(), value.toHtmlEscaped(), label.toHtmlEscaped()),
                                   badge));
    return badge;
}

} // namespace

// Takes just the date part of both ends; the times are dropped and no time zone conversion is
// made.
QString formatTargetRange(const QDateTime &start, const QDateTime &end)
{
    return formatDate(start.date()) + u" - "_s + formatDate(end.date());
}

// The target and the progress are read during construction and not kept, so the card is a
// snapshot: changed figures need a new card. The actions are run later without a check, so the
// caller must supply edit, remove and open.
TargetListCard::TargetListCard(const TargetModel &target, const std::optional<TargetProgressModel> &progress,
                               Actions actions, QWidget *parent)
    : QFrame(parent), m_actions(std::move(actions))
{
    setObjectName(u"targetCard"_s);
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    // A calendar in the primary colour on its tint.
    const KorvanThemeContext theme = KorvanThemeContext::of(this);
    auto *calendar = new PlainLabel(this);
    calendar->setObjectName(u"targetCardCalendar"_s);
    // The calendar's colours are read once, here, from the context, whereas the themed icons
    // further down are given a function that picks the colour.
    calendar->setPixmap(korvanIconPixmap(KorvanIcon::calendar, 20, theme.primary()));
    calendar->setFixedSize(36, 36);
    calendar->setAlignment(Qt::AlignCenter);
    calendar->setStyleSheet(
        u"background: %1; border-radius: 8px;"_s.arg(styleSheetColour(theme.roles().tint(theme.primary()))));
    auto *titles = new QVBoxLayout;
    // Month and store wrap on a narrow window, so that the card never grows wider than the list.
    auto *titleBox = new QWidget(this);
    auto *titleRow = new FlowLayout(titleBox);
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto *month = new MarkupLabel(u"<b>%1</b>"_s.arg(formatMonthYear(target.startDay.date()).toHtmlEscaped()), this);
    month->setObjectName(u"targetMonth"_s);
    // A target without a store still gets its chip, with the generic word in place of the name.
    auto *store = new PlainLabel(target.store ? target.store->name : u"Negozio"_s, this);
    store->setObjectName(u"targetStoreChip"_s);
    store->setStyleSheet(u"border: 1px solid palette(mid); border-radius: 6px; padding: 1px 6px; font-size: 11px;"_s);
    titleRow->addWidget(month);
    titleRow->addWidget(store);
    titles->addWidget(titleBox);
    auto *range = new PlainLabel(formatTargetRange(target.startDay, target.endDay), this);
    range->setObjectName(u"targetRange"_s);
    titles->addWidget(range);
    auto *edit = new QToolButton(this);
    edit->setObjectName(u"editTargetButton"_s);
    edit->setToolTip(u"Modifica quote target"_s);
    edit->setAutoRaise(true);
    setThemedIcon(*edit, KorvanIcon::edit, [](const KorvanThemeContext &context) { return context.primaryText(); });
    // The button consumes a completed left click, so editing does not also reach mouseReleaseEvent
    // and open the details. The same holds for the delete button.
    connect(edit, &QToolButton::clicked, this, [this] { m_actions.edit(); });
    auto *remove = new QToolButton(this);
    remove->setObjectName(u"deleteTargetButton"_s);
    remove->setToolTip(u"Elimina target"_s);
    remove->setAutoRaise(true);
    remove->setIcon(korvanIcon(KorvanIcon::trash, QColor(0xFFE53935)));
    connect(remove, &QToolButton::clicked, this, [this] { m_actions.remove(); });
    top->addWidget(calendar);
    top->addLayout(titles, 1);
    top->addWidget(edit);
    top->addWidget(remove);
    column->addLayout(top);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    if (progress)
        addProgress(target, *progress);
    else
        addQuotaBadges(target);
    // Doubled, the ampersand is shown rather than taken for a shortcut's mark.
    auto *details = new QPushButton(u"Vedi Avanzamento && Statistiche"_s, this);
    details->setObjectName(u"openTargetDetail"_s);
    details->setFlat(true);
    setThemedIcon(*details, KorvanIcon::barChart, [](const KorvanThemeContext &context) { return context.primary(); });
    // Runs the same action as a click on the card's free area, so the two ways in stay equal.
    connect(details, &QPushButton::clicked, this, [this] { m_actions.open(); });
    column->addWidget(details, 0, Qt::AlignRight);
}

// The body when no progress is given: it counts what the target itself holds and says nothing of
// pace. layout() is the constructor's column, so this must run after that is installed and before
// the details button is added.
void TargetListCard::addQuotaBadges(const TargetModel &target)
{
    auto *row = new QWidget(this);
    auto *flow = new FlowLayout(row);
    flow->addWidget(metricBadge(row, u"Obiettivi Attivi"_s, u"%1 categorie"_s.arg(target.metrics.activeMetricsCount()),
                                QColor(0xFF1E88E5), KorvanIcon::flag));
    flow->addWidget(metricBadge(row, u"Addetti Coinvolti"_s, u"%1 assegnati"_s.arg(target.individualTargets.size()),
                                QColor(0xFF00897B), KorvanIcon::people));
    layout()->addWidget(row);
}

// The body when progress is given, appended to the same column as the badges would be: day counts,
// then the pacing cards, then the chips. The day and category figures come from the progress, the
// number of staff from the target.
void TargetListCard::addProgress(const TargetModel &target, const TargetProgressModel &progress)
{
    auto *infoLine = new QWidget(this);
    auto *infoRow = new QHBoxLayout(infoLine);
    infoRow->setContentsMargins(0, 0, 0, 0);
    auto *clock = new PlainLabel(infoLine);
    clock->setObjectName(u"targetDaysIcon"_s);
    setThemedIconPixmap(*clock, KorvanIcon::schedule, 16,
                        [](const KorvanThemeContext &theme) { return theme.secondaryText(); });
    // Top alignment keeps the clock beside the first line when the text wraps on a narrow card.
    infoRow->addWidget(clock, 0, Qt::AlignTop);
    auto *info = new PlainLabel(
        u"%1 gg trascorsi  •  %2 gg rimasti (escl. dom. e festivi)  •  %3 addetti"_s.arg(progress.elapsedWorkingDays)
            .arg(progress.remainingWorkingDays)
            .arg(target.individualTargets.size()),
        infoLine);
    info->setObjectName(u"targetDaysLine"_s);
    info->setWordWrap(true);
    infoRow->addWidget(info, 1);
    layout()->addWidget(infoLine);

    auto *cards = new QWidget(this);
    auto *cardFlow = new FlowLayout(cards);
    // The footer names the best result there is. With 3 achieved, 2 of them in S2, it says "2
    // centrati in S2"; with 3 achieved and none in S2, "Obiettivi raggiunti"; with none at all,
    // "Nessuno ancora". The card's colours do not follow these cases.
    const int achievedS2 = progress.countAchievedS2();
    const int achieved = progress.countAchieved();
    const QString achievedFooter = achievedS2 >= 1 ? u"%1 centrati in S2"_s.arg(achievedS2)
                                   : achieved >= 1 ? u"Obiettivi raggiunti"_s
                                                   : u"Nessuno ancora"_s;
    const PacingTheme achievedLook = PacingTheme::of(TargetPacingStatus::inLineS2);
    cardFlow->addWidget(pacingCard(cards, pacingPixmap(PacingIcon::trophy, kCardIconSize, achievedLook.text),
                                   u"GIÀ PRESI"_s, achieved, u"/ %1"_s.arg(progress.countTotalActive()), achievedFooter,
                                   achievedLook, u"achievedCard"_s));
    const PacingTheme inLineLook = PacingTheme::of(TargetPacingStatus::inLineS1);
    cardFlow->addWidget(pacingCard(cards, korvanIconPixmap(KorvanIcon::trendingUp, kCardIconSize, inLineLook.text),
                                   u"IN LINEA"_s, progress.countInLineOnly(), u"obiettivi"_s, u"A ritmo per chiudere"_s,
                                   inLineLook, u"inLineCard"_s));
    const int recoverable = progress.countRecoverable();
    const int critical = progress.countCritical();
    // The third card joins both kinds of delay in one figure, and its footer splits them again: 2
    // recoverable and 1 critical show 3, with "2 recuperabili • 1 critici".
    const int behind = recoverable + critical;
    // A single critical category outweighs any number of recoverable ones: 5 and 1 look critical,
    // 5 and 0 recoverable. With nothing behind, the card takes the look of the achieved one.
    const TargetPacingStatus behindLook = behind == 0     ? TargetPacingStatus::inLineS2
                                          : critical >= 1 ? TargetPacingStatus::critical
                                                          : TargetPacingStatus::recoverable;
    // Repeats the conditions of the look above, so a change to one must be made in both or the
    // icon and colours will disagree. Warning and bolt are also what the chips use for critical
    // and recoverable.
    const PacingIcon behindIcon = behind == 0     ? PacingIcon::checkCircleOutline
                                  : critical >= 1 ? PacingIcon::warning
                                                  : PacingIcon::bolt;
    const PacingTheme behindTheme = PacingTheme::of(behindLook);
    cardFlow->addWidget(pacingCard(
        cards, pacingPixmap(behindIcon, kCardIconSize, behindTheme.text), u"SOTTO RITMO"_s, behind, u"da spingere"_s,
        behind != 0 ? u"%1 recuperabili • %2 critici"_s.arg(recoverable).arg(critical) : u"Tutto a ritmo!"_s,
        behindTheme, u"behindCard"_s));
    layout()->addWidget(cards);

    auto *chips = new QWidget(this);
    auto *chipFlow = new FlowLayout(chips);
    // A category gets a chip as soon as either quota is at least 1, so S1 at 0 with S2 at 5 is
    // shown while 0 and 0 is left out. The chips keep the order of the progress's categories.
    for (const CategoryProgress &category : progress.categories) {
        if (category.targetS1 >= 1 || category.targetS2 >= 1)
            chipFlow->addWidget(smartChip(chips, category));
    }
    layout()->addWidget(chips);
}

// Makes the whole card clickable. Qt delivers the release to where the press began even if the
// pointer has since left, so the position is tested: pressing, dragging off the card and letting
// go opens nothing. Other mouse buttons are ignored too.
void TargetListCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_actions.open();
}

} // namespace korvan
