/*
 * Turns finished progress figures into the cards of a target's detail page: a summary of the
 * store, a card for a category and a foldable card for a member. The card functions read their
 * model while they build the widgets and hand back the root, so a card is a snapshot and new
 * figures call for a new card. A TargetPacingStatus picks the PacingTheme that colours a part; it
 * either comes with the category or is worked out by neededRateLook from two rates. Clicks leave
 * through callbacks given by the caller and carried by ClickableFrame.
 */
#include "features/targets/ui/target_detail_cards.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/icon_text_line.h"
#include "core/widgets/plain_label.h"
#include "features/targets/ui/pacing_icons.h"
#include "features/targets/ui/pacing_theme.h"
#include "features/targets/ui/quota_rows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Look of the S2 rate badge while that threshold is still ahead. It is fixed, whereas the S1 badge
// takes its colours from neededRateLook.
const QString kPurpleBadge = u"color: #4A148C; background: #F3E5F5; border: 1px solid #CE93D8; border-radius: 8px;"
                             u" padding: 2px 8px;"_s;

// Hands the same label back, so that a label can be made, styled and added to a layout in one
// expression. An empty object name leaves the label unnamed.
QLabel *styled(QLabel *label, const QString &style, const QString &objectName)
{
    label->setStyleSheet(style);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

// Text given here goes in as it is, while names placed into markup pass through toHtmlEscaped
// first.
QLabel *styled(const QString &text, const QString &style, QWidget *parent, const QString &objectName = {})
{
    return styled(new PlainLabel(text, parent), style, objectName);
}

// The program's own markup (its figures in bold and colour), styled as the plain texts.
QLabel *styledMarkup(const QString &markup, const QString &style, QWidget *parent, const QString &objectName = {})
{
    return styled(new MarkupLabel(markup, parent), style, objectName);
}

// A badge led by the pacing theme's own icon, in the theme's colours.
QWidget *themedBadge(const QString &text, const PacingTheme &theme, QWidget *parent, const QString &objectName)
{
    auto *badge = new QFrame(parent);
    badge->setObjectName(objectName + u"Box"_s);
    // The rule names this one frame because QLabel derives from QFrame: a bare QFrame selector
    // would draw the border and background around the icon and the text as well. The second rule
    // keeps both labels bare and gives them the theme's text colour.
    badge->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }"
                         " QFrame#%1 QLabel { color: %4; background: transparent; border: none; }"_s.arg(
                             badge->objectName(), theme.background.name(), theme.border.name(), theme.text.name()));
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(6, 1, 8, 1);
    row->setSpacing(4);
    auto *mark = new PlainLabel(badge);
    mark->setObjectName(objectName + u"Icon"_s);
    mark->setPixmap(pacingPixmap(theme.icon, 14, theme.text));
    row->addWidget(mark);
    row->addWidget(styled(text, {}, badge, objectName));
    return badge;
}

// Draws a share between 0 and 1 as a flat bar without text. Callers pass 0.0 when their divisor is
// zero, since the NaN of 0/0 would pass through std::clamp unchanged and has no integer value.
QProgressBar *bar(double value, const QColor &colour, int height, QWidget *parent)
{
    auto *progress = new QProgressBar(parent);
    progress->setRange(0, 1000);
    // The scale is in thousandths, cut rather than rounded: 0.75 gives 750 and 1/3 gives 333.
    // Going past the target, as with 12 pieces of 10, is held at 1000.
    progress->setValue(int(std::clamp(value, 0.0, 1.0) * 1000));
    progress->setTextVisible(false);
    progress->setFixedHeight(height);
    // Half the height as radius rounds the ends: 8 gives 4, and 5 gives 2 by integer division. One
    // arg call fills both places of %1, so the groove and the chunk share the radius.
    progress->setStyleSheet(u"QProgressBar { border: none; background: #E5E7EB; border-radius: %1px; }"
                            " QProgressBar::chunk { background: %2; border-radius: %1px; }"_s.arg(height / 2)
                                .arg(colour.name()));
    return progress;
}

// Both parts go into the markup unescaped, which holds as long as callers pass fixed captions and
// formatted figures. Filling them in one arg call keeps a percent sign in the caption from being
// read as a place marker.
QString rateBadgeText(const QString &caption, const QString &value)
{
    return u"<span style='font-size:10px'>%1</span><br><b style='font-size:16px'>%2</b>"_s.arg(caption, value);
}

} // namespace

// Compares the rate still needed with the rate so far and answers inLineS1, recoverable or
// critical, never inLineS2. With an actual rate of 2.0 the limit is 2.7: needing 1.8 is in line,
// 2.5 is recoverable and 3.0 is critical. With an actual rate of 0 any positive need is critical.
TargetPacingStatus neededRateLook(double required, double actual)
{
    // Written as a negation so that equal rates, and a NaN on either side, end up in line instead
    // of falling through to the comparison below.
    if (!(required > actual))
        return TargetPacingStatus::inLineS1;
    return required > 1.35 * actual ? TargetPacingStatus::critical : TargetPacingStatus::recoverable;
}

// The callback may be empty: the frame then shows the hand cursor but a click does nothing.
ClickableFrame::ClickableFrame(std::function<void()> onClick, QWidget *parent)
    : QFrame(parent), m_onClick(std::move(onClick))
{
    setCursor(Qt::PointingHandCursor);
}

void ClickableFrame::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // The release has to fall inside the frame, so pressing and then dragging off the card cancels
    // the click. The callback comes last because it may lead away from the page, and nothing of
    // the frame is touched after it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
        m_onClick();
}

// The pills at the top leave out a count of zero, while the four badges at the bottom stay in
// place whatever their count.
QWidget *targetSummaryCard(const TargetProgressModel &progress, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"targetSummaryCard"_s);
    card->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(card);
    // The two halves stand side by side only where both fit.
    auto *halvesBox = new QWidget(card);
    auto *halves = new FlowLayout(halvesBox, 16);
    auto *leftBox = new QWidget(halvesBox);
    leftBox->setMinimumWidth(220);
    leftBox->setMaximumWidth(480);
    auto *left = new QVBoxLayout(leftBox);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(new MarkupLabel(u"<b>STATO GARE (COLPO D'OCCHIO)</b>"_s, leftBox));
    auto *pills = new QWidget(leftBox);
    auto *pillFlow = new FlowLayout(pills);
    // Adds a pill only for a positive count. The text arrives already formatted, so the count
    // serves here as nothing but the condition.
    const auto pill = [&](int count, const QString &text, TargetPacingStatus look) {
        if (count > 0)
            pillFlow->addWidget(styled(text, PacingTheme::of(look).chipStyle(), pills, u"summaryPill"_s));
    };
    pill(progress.countInLineS2(), u"🚀 %1 Sfidante (Verde)"_s.arg(progress.countInLineS2()),
         TargetPacingStatus::inLineS2);
    pill(progress.countInLineS1(), u"✅ %1 Minimo (Verdino)"_s.arg(progress.countInLineS1()),
         TargetPacingStatus::inLineS1);
    pill(progress.countRecoverable(), u"⚡ %1 Da spingere (Rosa)"_s.arg(progress.countRecoverable()),
         TargetPacingStatus::recoverable);
    pill(progress.countCritical(), u"🔴 %1 In ritardo (Rosso)"_s.arg(progress.countCritical()),
         TargetPacingStatus::critical);
    // Uses the count as a yes or no, 1 or 0, to pass through the same condition as the other
    // pills. The check on the active total matters: with no active category the counts behind pace
    // are zero too, and the card would praise an empty target.
    pill(progress.countRecoverable() + progress.countCritical() == 0 && progress.countTotalActive() > 0 ? 1 : 0,
         u"🌟 Tutti a ritmo!"_s, TargetPacingStatus::inLineS2);
    left->addWidget(pills);
    halves->addWidget(leftBox);
    auto *rightBox = new QFrame(halvesBox);
    rightBox->setObjectName(u"summaryTakenHalf"_s);
    // Tied to the object name for the same reason as in themedBadge: the labels inside are QFrames
    // too and would each get the left border.
    rightBox->setStyleSheet(u"QFrame#summaryTakenHalf { border-left: 1px solid palette(mid); }"_s);
    rightBox->setMinimumWidth(220);
    auto *right = new QVBoxLayout(rightBox);
    right->addWidget(new MarkupLabel(u"<b>OBIETTIVI PRESI</b>"_s, rightBox));
    QString taken =
        u"<span style='font-size:26px; font-weight:900'>%1</span> / %2 totali"_s.arg(progress.countAchieved())
            .arg(progress.countTotalActive());
    if (progress.countAchievedS2() > 0)
        taken += u" <span style='color:#7B1FA2'>• %1 in Sfida (S2)</span>"_s.arg(progress.countAchievedS2());
    right->addWidget(styledMarkup(taken, {}, rightBox, u"summaryTaken"_s));
    const int active = progress.countTotalActive();
    const bool all = progress.countAchieved() == active;
    // The cast makes this a fractional division; in integers 3 of 4 would give 0 rather than 0.75.
    // Without active categories the share is set to 0.0, which avoids dividing by zero.
    right->addWidget(bar(active > 0 ? double(progress.countAchieved()) / active : 0.0,
                         all ? kReachedGreen : card->palette().highlight().color(), 8, rightBox));
    halves->addWidget(rightBox);
    column->addWidget(halvesBox);
    auto *line = new QFrame(card);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    const IconTextLine days = iconTextLine(
        KorvanIcon::calendar, KorvanThemeContext::of(card).primary(),
        u"%1 gg lav. trascorsi  •  %2 gg rimanenti (escluse domeniche e festivi)"_s.arg(progress.elapsedWorkingDays)
            .arg(progress.remainingWorkingDays),
        card);
    days.text->setObjectName(u"summaryDays"_s);
    column->addWidget(days.row);
    auto *badges = new QWidget(card);
    auto *badgeFlow = new FlowLayout(badges);
    // Takes the pacing look only for its colours; unlike the pill helper it has no condition on
    // the count.
    const auto badge = [&](const QString &caption, const QString &value, TargetPacingStatus look) {
        badgeFlow->addWidget(styledMarkup(rateBadgeText(caption, value), PacingTheme::of(look).chipStyle(), badges));
    };
    badge(u"GIÀ PRESI 🏆"_s, u"%1 / %2"_s.arg(progress.countAchieved()).arg(active), TargetPacingStatus::inLineS2);
    badge(u"IN LINEA ✅"_s, u"%1 obiettivi"_s.arg(progress.countInLineOnly()), TargetPacingStatus::inLineS1);
    badge(u"DA SPINGERE ⚡"_s, u"%1 obiettivi"_s.arg(progress.countRecoverable()), TargetPacingStatus::recoverable);
    badge(u"IN RITARDO 🔴"_s, u"%1 obiettivi"_s.arg(progress.countCritical()), TargetPacingStatus::critical);
    column->addWidget(badges);
    return card;
}

// The category is read only during the build, so the reference need not outlive the call. The
// callback moves into the frame and lives as long as the card.
QWidget *targetCategoryCard(const CategoryProgress &category, std::function<void()> openOperations, QWidget *parent)
{
    const bool active = category.targetS1 >= 1 || category.targetS2 >= 1;
    // Without the check on active, a category with both thresholds at 0 would pass as reached,
    // since 0 >= 0 holds. The S2 test below guards against the same case with its own threshold.
    const bool s1Reached = active && category.actual >= category.targetS1;
    const bool s2Reached = category.targetS2 >= 1 && category.actual >= category.targetS2;
    const PacingTheme &theme = PacingTheme::of(category.status);
    auto *card = new ClickableFrame(std::move(openOperations), parent);
    // The key becomes part of a style selector two lines down, so it has to consist of characters
    // that a style sheet accepts in a name; otherwise the border rule would not match.
    card->setObjectName(u"category_"_s + category.key);
    // A category without thresholds gets grey edges in place of the theme's colours, so it stands
    // back from those that count.
    card->setStyleSheet(u"QFrame#%1 { border: 1px solid %2; border-left: 6px solid %3; border-radius: 8px; }"_s.arg(
        card->objectName(), active ? theme.border.name() : u"#E0E0E0"_s, active ? theme.accent.name() : u"#BDBDBD"_s));
    auto *column = new QVBoxLayout(card);
    auto *topBox = new QWidget(card);
    auto *top = new FlowLayout(topBox);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(new MarkupLabel(u"<b>%1</b>"_s.arg(category.label.toHtmlEscaped()), card));
    // S2 is asked first because both flags can hold at once. With S1 at 10 and S2 at 15, an actual
    // of 16 reads as S2 reached, 12 as S1 reached, and 8 shows the theme's own label.
    const QString badgeText = s2Reached ? u"S2 Raggiunto! 🚀"_s : s1Reached ? u"S1 Raggiunto! ✅"_s : theme.label;
    top->addWidget(themedBadge(badgeText, theme, card, u"categoryBadge"_s));
    // Only a reached count takes a colour of its own; otherwise the theme's text colour stands.
    const QString figureColour = s1Reached ? u"color:%1;"_s.arg(kReachedGreen.name()) : QString();
    // The places are filled from the lowest number up, so the order of the arg calls has to follow
    // the markers. An empty colour just leaves the style with its size and weight.
    QString figures = u"<span style='font-size:20px; font-weight:900; %1'>%2</span> / %3"_s.arg(figureColour)
                          .arg(category.actual)
                          .arg(category.targetS1);
    // The S2 figure appears only where such a threshold is set, in purple until it is reached and
    // in green from then on.
    if (category.targetS2 > 0)
        figures += u" <span style='color:%1'>(Sfida: %2)</span>"_s
                       .arg(s2Reached ? kReachedGreen.name() : kChallengePurple.name())
                       .arg(category.targetS2);
    top->addWidget(styledMarkup(figures, {}, card, u"categoryFigures"_s));
    auto *operations = new QToolButton(card);
    operations->setText(u"☰ ›"_s);
    operations->setToolTip(plainToolTip(u"Vedi operazioni (%1)"_s.arg(category.actual)));
    // The button is there for its look and has no handler. Letting the mouse through hands its
    // clicks to the card; a tool button would otherwise swallow them and leave a dead spot.
    operations->setAttribute(Qt::WA_TransparentForMouseEvents);
    top->addWidget(operations);
    column->addWidget(topBox);
    // The bar measures S1 alone. A category with only an S2 threshold is active as well, so the
    // divisor is checked again and the bar stays empty there.
    if (active)
        column->addWidget(bar(category.targetS1 >= 1 ? double(category.actual) / double(category.targetS1) : 0.0,
                              s1Reached ? kReachedGreen : theme.accent, 6, card));
    auto *badges = new QWidget(card);
    auto *flow = new FlowLayout(badges);
    flow->addWidget(styledMarkup(rateBadgeText(u"MEDIA ATTUALE"_s, oneDecimal(category.actualDailyRate) + u" / gg"_s),
                                 u"border: 1px solid palette(highlight); border-radius: 8px; padding: 2px 8px;"_s,
                                 badges, u"averageBadge"_s));
    // Shared by the S1 and S2 badges once their threshold is reached, so both look alike whatever
    // the category's current status.
    const QString reachedStyle =
        u"color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 2px 8px;"_s.arg(
            kReachedGreen.name(), PacingTheme::of(TargetPacingStatus::inLineS2).background.name(),
            PacingTheme::of(TargetPacingStatus::inLineS2).border.name());
    if (active) {
        const QString value = s1Reached ? u"RAGGIUNTO! 🎉"_s : oneDecimal(category.requiredDailyRateS1) + u" / gg"_s;
        // The colour judges the needed rate against the average shown beside it, independently of
        // the category's status. Needing 2.5 a day at an average of 2.0 gives the recoverable
        // look.
        const QString style =
            s1Reached
                ? reachedStyle
                : PacingTheme::of(neededRateLook(category.requiredDailyRateS1, category.actualDailyRate)).chipStyle();
        flow->addWidget(styledMarkup(rateBadgeText(u"SERVE PER S1 (MIN)"_s, value), style, badges, u"neededS1Badge"_s));
    }
    if (category.targetS2 > 0) {
        const QString value = s2Reached ? u"RAGGIUNTO! 🚀"_s : oneDecimal(category.requiredDailyRateS2) + u" / gg"_s;
        flow->addWidget(styledMarkup(rateBadgeText(u"SERVE PER S2 (SFIDA)"_s, value),
                                     s2Reached ? reachedStyle : kPurpleBadge, badges, u"neededS2Badge"_s));
    }
    // The projection is a fraction and is shown as whole pieces: 41.6 becomes 42, and a half
    // rounds away from zero.
    if (active)
        flow->addWidget(styled(u"Proiezione fine mese: ~%1"_s.arg(qint64(std::round(category.projected))), {}, badges,
                               u"projection"_s));
    column->addWidget(badges);
    return card;
}

// Builds the header for any member, but the foldable rows only when there are both a quota and a
// progress; progress may be null. Unlike a category, the member brings no status, so it is worked
// out here from the sums over all metrics.
QWidget *targetStaffCard(const IndividualTargetModel &share, const TargetProgressModel *progress,
                         std::function<void(const CategoryProgress &, const QString &name)> openOperations,
                         QWidget *parent)
{
    const QString name = staffDisplayName(share.staff ? std::optional(share.staff->name) : std::nullopt);
    const qint64 s1 = sumS1(share.metrics);
    const qint64 s2 = sumS2(share.metrics);
    const bool withQuota = s1 > 0 || s2 > 0;
    const qint64 pieces = progress ? progress->totalActualPieces() : 0;
    // Stays notSet without a progress or a quota. With sums of 30 for S1 and 40 for S2, 20 pieces
    // are judged by the rates, 35 give inLineS1 and 40 give inLineS2. If S2 is 0, 45 pieces remain
    // inLineS1, as that level asks for a threshold of at least 1.
    TargetPacingStatus status = TargetPacingStatus::notSet;
    if (progress && withQuota) {
        if (pieces < s1)
            status = neededRateLook(progress->overallRequiredDailyRateS1(), progress->overallActualDailyRate());
        else
            status = s2 >= 1 && pieces >= s2 ? TargetPacingStatus::inLineS2 : TargetPacingStatus::inLineS1;
    }
    const PacingTheme &theme = PacingTheme::of(status);
    auto *card = new QFrame(parent);
    card->setObjectName(u"staffProgress_"_s + share.staffId);
    card->setStyleSheet(u"QFrame#%1 { border: 1px solid %2; border-left: 6px solid %3; border-radius: 8px; }"_s.arg(
        card->objectName(), withQuota ? theme.border.name() : u"#E0E0E0"_s,
        withQuota ? theme.accent.name() : u"#9E9E9E"_s));
    auto *column = new QVBoxLayout(card);
    auto *header = new QToolButton(card);
    header->setObjectName(u"staffProgressHeader"_s);
    header->setAutoRaise(true);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->setMinimumHeight(64);
    auto *headRow = new QHBoxLayout(header);
    auto *initial =
        styled(shareInitial(name),
               u"border-radius: 18px; background: %1; color: %2; font-weight: bold;"_s.arg(
                   withQuota ? theme.background.name() : u"#EEEEEE"_s, withQuota ? theme.text.name() : u"#616161"_s),
               header);
    // A side of 36 with the radius of 18 from the style makes the initial a full circle; the two
    // have to change together.
    initial->setFixedSize(36, 36);
    initial->setAlignment(Qt::AlignCenter);
    auto *texts = new QVBoxLayout;
    // The title grows by appending pieces that are filled on their own, so a percent sign in the
    // member's name is never taken for a marker by a later arg call.
    QString title = u"<b>%1</b>"_s.arg(name.toHtmlEscaped());
    const int achieved = progress ? progress->countAchieved() : 0;
    if (withQuota) {
        title += u"  <b style='color:%1'>%2</b> / %3 presi"_s.arg(achieved >= 1 ? kReachedGreen.name() : u"inherit"_s)
                     .arg(achieved)
                     .arg(progress ? progress->countTotalActive() : 0);
        if (progress && progress->countAchievedS2() > 0)
            title += u" <span style='color:#15803D'>(%1 in S2)</span>"_s.arg(progress->countAchievedS2());
    } else {
        title += u"  <span style='background:#EEEEEE'> Nessun obiettivo </span>"_s;
    }
    QLabel *titleLabel = styledMarkup(title, {}, header, u"staffTitle"_s);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    if (withQuota && progress) {
        // Recoverable and critical categories together count as behind; at zero the chip gives way
        // to the all-on-pace text.
        const int behind = progress->countRecoverable() + progress->countCritical();
        auto *subtitle = new QWidget(header);
        subtitle->setObjectName(u"staffSubtitle"_s);
        auto *line = new QHBoxLayout(subtitle);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(
            styled(u"%1 in linea ✅"_s.arg(progress->countInLineOnly()),
                   u"color: %1;"_s.arg(readableHue(PacingTheme::of(TargetPacingStatus::inLineS1).text, parent).name()),
                   subtitle, u"staffInLine"_s));
        line->addWidget(
            behind == 0 ? styled(u"Tutti a ritmo! 🚀"_s, {}, subtitle, u"staffAllOnPace"_s)
                        : styled(u"%1 sotto ritmo"_s.arg(behind), theme.chipStyle(), subtitle, u"staffBehindChip"_s));
        line->addStretch(1);
        texts->addWidget(subtitle);
        const int total = progress->countTotalActive();
        QProgressBar *achievement = bar(total > 0 ? double(achieved) / total : 0.0,
                                        achieved == total ? kReachedGreen : theme.accent, 5, header);
        achievement->setObjectName(u"staffAchievementBar"_s);
        texts->addWidget(achievement);
    } else {
        texts->addWidget(styled(u"Tutte le quote impostate a 0"_s, {}, header, u"staffSubtitle"_s));
    }
    headRow->addWidget(initial);
    headRow->addLayout(texts, 1);
    // Lets a click on any part of the header reach the button. It has to run after the last part
    // is made, as findChildren sees only what exists by then; it searches through nested widgets
    // too, such as the subtitle's labels.
    for (QWidget *part : header->findChildren<QWidget *>())
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A tool button measures its own text and icon, not the layout placed inside it, so the height
    // the layout wants is set by hand, with 64 as the least.
    header->setMinimumHeight(std::max(64, headRow->sizeHint().height()));
    column->addWidget(header);
    // Returning here leaves the header without a click handler, so there is nothing to unfold.
    if (!withQuota || !progress)
        return card;
    auto *body = new QWidget(card);
    body->setVisible(false);
    auto *rows = new QVBoxLayout(body);
    rows->addWidget(new MarkupLabel(u"<b>Dettaglio Obiettivi di %1</b>"_s.arg(name.toHtmlEscaped()), body));
    for (const CategoryProgress &category : progress->categories) {
        if (category.targetS1 < 1 && category.targetS2 < 1)
            continue;
        const PacingTheme &look = PacingTheme::of(category.status);
        // The category and the name are captured by value because the row outlives this call and
        // the progress it was built from. The wrapper itself is never empty, so ClickableFrame
        // always calls it: openOperations has to be set.
        auto *row = new ClickableFrame([openOperations, category, name] { openOperations(category, name); }, body);
        row->setObjectName(u"staffCategory_"_s + category.key);
        row->setStyleSheet(u"QFrame#%1 { border-left: 4px solid %2; background: %3; }"_s.arg(
            row->objectName(), look.accent.name(), look.background.name()));
        auto *line = new QHBoxLayout(row);
        line->addWidget(new MarkupLabel(u"<b>%1</b><br><span style='color:%2'>%3</span>"_s.arg(
                                            category.label.toHtmlEscaped(), look.accent.name().toHtmlEscaped(),
                                            look.label.toHtmlEscaped()),
                                        row),
                        1);
        QString counts = u"%1 / %2"_s.arg(category.actual).arg(category.targetS1);
        if (category.targetS2 >= 1)
            counts += u" (S2: %1)"_s.arg(category.targetS2);
        line->addWidget(new PlainLabel(counts, row));
        line->addWidget(new PlainLabel(u"Med: %1/gg"_s.arg(oneDecimal(category.actualDailyRate)), row));
        // With S1 at 10 and S2 at 15, an actual of 16 shows S2 as done, 7 shows the rate S1 still
        // needs, and 12 falls to the last case, S1 done.
        const QString badge = category.targetS2 >= 1 && category.actual >= category.targetS2 ? u"S2 OK 🚀"_s
                              : category.actual < category.targetS1
                                  ? u"Req: %1/gg"_s.arg(oneDecimal(category.requiredDailyRateS1))
                                  : u"S1 OK 🎉"_s;
        line->addWidget(styled(badge, look.chipStyle(), row));
        line->addWidget(new PlainLabel(u"›"_s, row));
        rows->addWidget(row);
    }
    column->addWidget(body);
    // The body is the connection's context, so the handler goes away with it.
    QObject::connect(header, &QToolButton::clicked, body, [body] { body->setVisible(!body->isVisible()); });
    return card;
}

} // namespace korvan
