/*
 * Draws today's call-back counts for a store's staff: a header with totals, a chip for each tier,
 * a warning and a grid of member tiles. The cubit's state is the only source of the figures, and
 * each change of it, like a theme change, leads to a complete redraw through render(). A resize
 * redraws only when the compact form or the number of columns changes. The session decides
 * separately whether the card is visible. Refresh and retry only ask the cubit to reload; the new
 * figures come back through its change signal. Clicking a tile opens that member's operations of
 * today or shows a brief message.
 */
#include "features/home/ui/dashboard_daily_ricontatti_card.h"

#include "core/blocs/session/session_cubit.h"
#include "core/routes/app_router.h"
#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/dialogs/owned_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/layout_emptying.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"
#include "features/home/blocs/dashboard_daily_ricontatti_cubit.h"
#include "features/home/ui/dashboard_card_frame.h"
#include "features/home/ui/dashboard_list_body.h"
#include "features/home/ui/dashboard_store_operation_list_card.h"
#include "features/home/ui/home_colours.h"
#include "features/home/ui/ricontatti_member_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QRgb kGoal = 0x43A047;
constexpr QRgb kOne = 0x1E88E5;
constexpr QRgb kZero = 0x9E9E9E;
// The zero tier has two hues: this one for its overview chip and the warning line, kZero for the
// member tiles.
constexpr QRgb kZeroChip = 0xF4511E;
constexpr int kGridSpacing = 10;

// The cuts match those of tierText() and the three overview chips, so they have to change
// together. A count of 5 is drawn like a count of 2.
QColor tierColour(int todayCount)
{
    return QColor(todayCount >= 2 ? kGoal : todayCount == 1 ? kOne : kZero);
}

QString tierText(int todayCount)
{
    return todayCount >= 2 ? u"★ Obiettivo preso"_s : todayCount == 1 ? u"1 raccolto"_s : u"0 ricontatti"_s;
}

QLabel *named(QLabel *label, const QString &name)
{
    label->setObjectName(name);
    return label;
}

// What one overview chip needs. The name serves both as the chip's object name and as the id in
// its style sheet selector, so it must be a valid selector id, without spaces.
struct TierChip
{
    QString label;
    QRgb hue;
    KorvanIcon glyph;
    int count;
    QString name;
};

// A tier of the overview: its glyph and words in the tier's hue on a tint of it, and how many members stand in
// it on a badge filled with the hue.
QWidget *tierChip(const TierChip &tier, QWidget *parent)
{
    const QColor hue(tier.hue);
    // Text, glyph and border use the adjusted hue, while the tint and the count's fill start from
    // the raw one, each suited to what is drawn on it.
    const QColor colour = readableHue(hue, parent);
    auto *chip = new QFrame(parent);
    chip->setObjectName(tier.name);
    // Selecting by id keeps the border and background on the chip itself; a bare QFrame rule would
    // also match the labels inside, since QLabel is a QFrame.
    chip->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"_s.arg(
        tier.name, styleSheetColour(KorvanThemeContext::of(parent).roles().tint(hue)), colour.name()));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 3, 4, 3);
    row->setSpacing(6);
    auto *icon = named(new PlainLabel(chip), u"ricontattiChipIcon"_s);
    setIconPixmap(*icon, tier.glyph, 16, colour);
    row->addWidget(icon);
    auto *label = named(new PlainLabel(tier.label, chip), u"ricontattiChipLabel"_s);
    label->setStyleSheet(u"color: %1; font-weight: bold;"_s.arg(colour.name()));
    row->addWidget(label);
    auto *count = named(new PlainLabel(QString::number(tier.count), chip), u"ricontattiChipCount"_s);
    count->setAlignment(Qt::AlignCenter);
    count->setMinimumWidth(20);
    count->setStyleSheet(
        u"color: white; background: %1; border-radius: 9px; padding: 1px 6px; font-weight: bold;"_s.arg(
            fillUnderWhiteText(hue).name()));
    row->addWidget(count);
    return chip;
}

} // namespace

bool showsRicontattiFocus(const std::optional<StaffMemberModel> &member)
{
    // With no current member the answer is no, so the card stays hidden until the session has one.
    return member && member->canViewRicontattiFocus();
}

int ricontattiGridColumns(int width)
{
    // The limits are exclusive: 1100 gives 3 columns, 1101 gives 4. The result is at least 1,
    // which the grid relies on when it divides by it.
    return width > 1100 ? 4 : width > 750 ? 3 : width > 480 ? 2 : 1;
}

QString ricontattiZeroWarning(int staffAtZero)
{
    if (staffAtZero <= 0)
        return {};
    // Number and verb change together: 1 gives "1 addetto non ha ancora raccolto...", 3 gives "3
    // addetti non hanno ancora raccolto...".
    return u"%1 %2 ancora raccolto alcun ricontatto oggi."_s.arg(staffAtZero)
        .arg(staffAtZero == 1 ? u"addetto non ha"_s : u"addetti non hanno"_s);
}

DashboardDailyRicontattiCard::DashboardDailyRicontattiCard(AppRouter &router, std::shared_ptr<SessionCubit> session,
                                                           std::shared_ptr<DashboardDailyRicontattiCubit> holder,
                                                           QWidget *parent)
    : QFrame(parent), m_router(router), m_session(std::move(session)), m_holder(std::move(holder))
{
    setObjectName(u"dashboardRicontattiCard"_s);
    setProperty(kKorvanRoleProperty, kRoleCard);
    setAttribute(Qt::WA_StyledBackground);
    setFrameShape(QFrame::StyledPanel);
    // Created before the connections and the first render(), which empties and fills this layout.
    m_outer = new QVBoxLayout(this);
    // The card is the context object of both connections, so they end with it even if the shared
    // holders live longer.
    connect(m_holder.get(), &StateHolder::changed, this, [this] { render(); });
    connect(m_session.get(), &StateHolder::changed, this, [this] { followSession(); });
    // Colours are written into style sheets and pixmaps while drawing, so a new theme needs a new
    // drawing.
    followKorvanTheme(*this, [this] { render(); });
    followSession();
    render();
}

void DashboardDailyRicontattiCard::followSession()
{
    // Only visibility changes here. The content is still rendered while hidden, so it is up to
    // date when the card appears.
    setVisible(showsRicontattiFocus(m_session->state().currentStaffMember));
}

void DashboardDailyRicontattiCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The column count depends on the width inside the frame and margins, whereas the compact form
    // depends on the card's full width. This must be the same calculation as in render(), or the
    // comparison below would find a difference after every drawing.
    const int inner = contentsRect().width() - m_outer->contentsMargins().left() - m_outer->contentsMargins().right();
    // Compared with what the last render() stored. Between two thresholds the layouts stretch by
    // themselves, and rebuilding all the widgets at each step of a resize would be wasted work.
    if ((event->size().width() < kCompactWidth) != m_compact || ricontattiGridColumns(inner) != m_columns)
        render();
}

void DashboardDailyRicontattiCard::render()
{
    // The content is built anew in a box of its own, so nothing of the last drawing can stay behind.
    emptyLayoutLater(*m_outer);
    // Both values are set before header() and addBody() run, because those read them to choose
    // their arrangement.
    m_compact = width() < kCompactWidth;
    m_columns = ricontattiGridColumns(contentsRect().width() - m_outer->contentsMargins().left() -
                                      m_outer->contentsMargins().right());
    auto *content = new QWidget(this);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_outer->addWidget(content);
    m_column->addWidget(header());
    addBody();
}

QWidget *DashboardDailyRicontattiCard::header()
{
    // Returns a box that isn't in a layout yet; render() places it above the body. The totals come
    // from the state as it is now, so they also show while the body is loading or reports an
    // error.
    const DashboardDailyRicontattiState &state = m_holder->state();
    auto *box = new QWidget(this);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    auto *icon = new PlainLabel(box);
    icon->setObjectName(u"ricontattiIcon"_s);
    setIconPixmap(*icon, KorvanIcon::phoneCallback, 22, readableHue(QColor(0xFF8F00), this));
    top->addWidget(icon);
    // Narrow, the title gives way (elided) so that the card fits the page; wide, it keeps its whole width.
    const QString titleText = u"FOCUS RICONTATTI DI OGGI"_s;
    QLabel *title = m_compact ? new ElidedLabel(titleText, box) : new PlainLabel(titleText, box);
    title->setObjectName(u"ricontattiTitle"_s);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    top->addWidget(title, m_compact ? 1 : 0);
    top->addWidget(colourBadge(u"MANAGER"_s, QColor(0x5E35B1), box));
    auto *subtitle = named(new ElidedLabel(m_compact ? u"Raccolta situazioni da ricontattare & bollette"_s
                                                     : u"Raccolta situazioni da ricontattare & bollette (chi sta "
                                                       "facendo e chi no)"_s,
                                           box),
                           u"ricontattiSubtitle"_s);
    subtitle->setStyleSheet(u"color: %1;"_s.arg(KorvanThemeContext::of(this).secondaryText().name()));
    // With 4 today and 37 in the month this reads "4 oggi (mese: 37)".
    QLabel *pill = colourBadge(u"%1 oggi (mese: %2)"_s.arg(state.totalRicontattiToday).arg(state.totalRicontattiMonth),
                               QColor(kGoal), box);
    pill->setObjectName(u"ricontattiTotals"_s);
    auto *refresh = new QToolButton(box);
    refresh->setObjectName(u"ricontattiRefresh"_s);
    refresh->setToolTip(u"Aggiorna ora"_s);
    refresh->setAutoRaise(true);
    setThemedIcon(*refresh, KorvanIcon::refresh, [](const KorvanThemeContext &theme) { return theme.primaryText(); });
    connect(refresh, &QToolButton::clicked, this, [this] { m_holder->refresh(); });
    // The same widgets are arranged in two ways. Compact stacks subtitle and totals under the
    // title line, with the totals aligned left so they don't stretch across the card; wide puts
    // everything on one line, where the subtitle takes the spare width.
    if (m_compact) {
        top->addWidget(refresh);
        rows->addLayout(top);
        rows->addWidget(subtitle);
        rows->addWidget(pill, 0, Qt::AlignLeft);
    } else {
        top->addWidget(subtitle, 1);
        top->addWidget(pill);
        top->addWidget(refresh);
        rows->addLayout(top);
    }
    return box;
}

// Draws exactly one of four bodies: spinner, error, empty message, or overview with grid. The
// order of the tests matters, since an empty list alone doesn't tell loading or failure from a
// store without staff.
void DashboardDailyRicontattiCard::addBody()
{
    const DashboardDailyRicontattiState &state = m_holder->state();
    // The spinner is only for a load with nothing to show. During a reload the rows already held
    // stay on screen.
    if (state.status == ListStatus::loading && state.summaries.empty()) {
        m_column->addWidget(cardBusy(u"ricontattiBusy"_s, this));
        return;
    }
    // An error replaces the body even if the state still holds summaries. Its button asks for the
    // same reload as the one in the header.
    if (state.status == ListStatus::error) {
        auto *row = new QHBoxLayout;
        auto *icon = new PlainLabel(this);
        icon->setPixmap(korvanIconPixmap(KorvanIcon::error, 20, errorColour(this)));
        row->addWidget(icon);
        QLabel *text =
            named(new PlainLabel(u"Impossibile caricare i dati dei ricontatti"_s, this), u"ricontattiError"_s);
        text->setStyleSheet(u"color: %1;"_s.arg(errorColour(this).name()));
        row->addWidget(text, 1);
        auto *retry = new QPushButton(u"Riprova"_s, this);
        retry->setObjectName(u"ricontattiRetry"_s);
        setButtonTextIcon(*retry, KorvanIcon::refresh);
        connect(retry, &QPushButton::clicked, this, [this] { m_holder->refresh(); });
        row->addWidget(retry);
        m_column->addLayout(row);
        return;
    }
    if (state.summaries.empty()) {
        QLabel *empty = cardMessage(u"ricontattiEmpty"_s, this);
        empty->setText(u"Nessun addetto attivo registrato per questo negozio."_s);
        QFont italic = empty->font();
        italic.setItalic(true);
        empty->setFont(italic);
        m_column->addWidget(empty);
        return;
    }
    addOverview();
    auto *grid = new QGridLayout;
    grid->setSpacing(kGridSpacing);
    // Fills row by row: with 3 columns, index 5 goes to row 5 / 3 = 1, column 5 % 3 = 2.
    for (std::size_t i = 0; i < state.summaries.size(); ++i)
        grid->addWidget(memberItem(state.summaries[i], m_columns == 1, this), int(i) / m_columns, int(i) % m_columns);
    // Equal stretch also goes to columns without a tile, so a single member in a 4-column grid
    // keeps about a quarter of the width.
    for (int c = 0; c < m_columns; ++c)
        grid->setColumnStretch(c, 1);
    m_column->addLayout(grid);
}

void DashboardDailyRicontattiCard::addOverview()
{
    const DashboardDailyRicontattiState &state = m_holder->state();
    // Has no parent at first; addLayout() below hands it to the content's column.
    auto *chips = new FlowLayout(nullptr, 6);
    const std::vector<TierChip> tiers{
        {u">= 2 Ricontatti"_s, kGoal, KorvanIcon::taskAlt, state.staffWithGoal(), u"ricontattiChipGoal"_s},
        {u"1 Ricontatto"_s, kOne, KorvanIcon::trendingUp, state.staffWithOne(), u"ricontattiChipOne"_s},
        {u"0 Ricontatti"_s, kZeroChip, KorvanIcon::warning, state.staffAtZero(), u"ricontattiChipZero"_s}};
    for (const TierChip &tier : tiers)
        chips->addWidget(tierChip(tier, this));
    m_column->addLayout(chips);
    // The text is empty when nobody is at zero, and then no line is added, so no gap is left.
    const QString warning = ricontattiZeroWarning(state.staffAtZero());
    if (!warning.isEmpty()) {
        QLabel *line = named(new PlainLabel(warning, this), u"ricontattiWarning"_s);
        line->setWordWrap(true);
        line->setStyleSheet(u"color: %1;"_s.arg(readableHue(QColor(kZeroChip), this).name()));
        m_column->addWidget(line);
    }
}

QWidget *DashboardDailyRicontattiCard::memberItem(const StaffDailyRicontattiSummary &summary, bool oneColumn,
                                                  QWidget *parent)
{
    const QColor hue = tierColour(summary.todayCount);
    const QColor colour = readableHue(hue, this);
    QPushButton *item = cardRow(u"ricontattiMember"_s, parent);
    // A push button takes its size hint from its own text and icon, not from a layout placed
    // inside it, so the height is set by hand.
    item->setFixedHeight(oneColumn ? 86 : 104);
    item->setStyleSheet(
        u"QPushButton#ricontattiMember { border: 1px solid %1; border-radius: 10px; }"_s.arg(hue.name()));
    auto *line = new QHBoxLayout(item);
    QLabel *avatar = named(new PlainLabel(staffInitials(summary.staffName), item), u"ricontattiInitials"_s);
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    // A radius of 20 on a 40 by 40 label makes a circle. The fill is the raw hue at alpha 40 of
    // 255, so the initials in the readable colour stand out on it.
    avatar->setStyleSheet(
        u"border-radius: 20px; color: %1; font-weight: bold; background: rgba(%2,%3,%4,40);"_s.arg(colour.name())
            .arg(hue.red())
            .arg(hue.green())
            .arg(hue.blue()));
    line->addWidget(avatar);
    auto *texts = new QVBoxLayout;
    auto *name = new ElidedLabel(summary.staffName, item);
    name->setObjectName(u"ricontattiMemberName"_s);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    // A member at zero gets a dimmed name as well as the grey tier colour.
    if (summary.todayCount == 0)
        name->setStyleSheet(u"color: %1;"_s.arg(KorvanThemeContext::of(this).secondaryText().name()));
    texts->addWidget(name);
    QLabel *status = named(new PlainLabel(tierText(summary.todayCount), item), u"ricontattiMemberStatus"_s);
    status->setStyleSheet(u"color: %1;"_s.arg(colour.name()));
    texts->addWidget(status);
    line->addLayout(texts, 1);
    auto *figures = new QVBoxLayout;
    // Rich text lets the count be larger than the word beside it in one label. Only a number is
    // inserted, so there is nothing to escape.
    QLabel *today = named(new MarkupLabel(u"<span style='font-size:22px;font-weight:bold'>%1</span> oggi"_s.arg(
                                              QString::number(summary.todayCount)),
                                          item),
                          u"ricontattiMemberToday"_s);
    figures->addWidget(today, 0, Qt::AlignRight);
    figures->addWidget(named(new PlainLabel(u"(mese: %1)"_s.arg(summary.monthCount), item), u"ricontattiMemberMonth"_s),
                       0, Qt::AlignRight);
    line->addLayout(figures);
    // The click handler keeps its own copy of the summary, because the state it was drawn from may
    // have been replaced by the time of the click.
    connect(item, &QPushButton::clicked, this, [this, summary] { memberTapped(summary); });
    return item;
}

void DashboardDailyRicontattiCard::memberTapped(const StaffDailyRicontattiSummary &summary)
{
    // The list of operations decides, not todayCount, since the sheet is about those operations.
    // Without any, a message shown for two seconds gives the month's count instead.
    if (summary.todayOperations.isEmpty()) {
        SnackBar::show(this,
                       u"%1 non ha ancora registrato ricontatti oggi (%2 nel mese)."_s.arg(summary.staffName)
                           .arg(summary.monthCount),
                       QColor(0x455A64), std::chrono::seconds(2));
        return;
    }
    // The sheet is handed a callback for opening an operation, so routing stays with the card.
    OwnedDialog<RicontattiMemberSheet> sheet(
        summary, [this](const OperationModel &operation) { openOperation(m_router, operation); }, this);
    sheet.run();
}

} // namespace korvan
