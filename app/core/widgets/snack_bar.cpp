/*
 * Shows a timed message over a window, with at most one findable bar per edge. The public entry
 * points all lead to open, which dismisses the bar at that edge, then creates, places and shows
 * the new one. The object name ties the parts together: the style sheet selects by it, current
 * finds the bar by it, and dismiss clears it. The first show event starts the countdown, and an
 * event filter on the window places the bar again on each resize.
 */
#include "core/widgets/snack_bar.h"

#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"

#include <QEvent>

#include <algorithm>
#include <utility>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kVerticalPadding = 14;
constexpr int kHorizontalPadding = 16;
constexpr int kSideMargin = 16;
constexpr int kEdgeMargin = 24;
constexpr int kLeadSize = 20;
constexpr int kLeadGap = 12;

// The spinner wins when both are set. Call it only with a lead that is not empty, since without a
// spinner the icon is read unchecked.
QWidget *leadWidget(const SnackBarLead &lead, const QColor &colour, QWidget *bar)
{
    if (lead.spinner) {
        auto *spinner = new ProgressSpinner(kLeadSize, colour, bar);
        spinner->setObjectName(u"snackBarSpinner"_s);
        return spinner;
    }
    auto *icon = new PlainLabel(bar);
    icon->setObjectName(u"snackBarIcon"_s);
    icon->setFixedSize(kLeadSize, kLeadSize);
    icon->setPixmap(korvanIconPixmap(*lead.icon, kLeadSize, colour));
    return icon;
}

// The two edges have different names, so a bar at the top neither replaces nor hides from lookup
// the one at the bottom.
QString nameAt(SnackBar::Edge edge)
{
    return edge == SnackBar::Edge::top ? u"snackBarOnTop"_s : u"snackBar"_s;
}

} // namespace

SnackBar::SnackBar(QWidget *window, const QString &text, const QColor &background, const SnackBarLead &lead, Edge edge)
    : PlainLabel(text, window),
      m_textLeft(kHorizontalPadding + (lead.isEmpty() ? 0 : kLeadSize + kLeadGap)),
      m_edge(edge)
{
    // A bar on kSnackRed is a failure: drawn in the error colour of the theme in force, so that it reads in both.
    // Any other fill is deepened where the white text would not read on it (a light green, a light blue).
    const KorvanColorScheme &scheme = KorvanThemeContext::of(window).theme().scheme;
    const bool failed = background == kSnackRed && scheme.error.isValid();
    const QColor foreground = failed && scheme.onError.isValid() ? scheme.onError : QColor(Qt::white);
    const QColor fill = failed ? scheme.error : fillUnderWhiteText(background);
    setObjectName(nameAt(edge));
    setWordWrap(true);
    setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    setAttribute(Qt::WA_StyledBackground);
    // The object name must be set before this, as the selector is made from it. Padding runs top,
    // right, bottom, left: 14, 16, 14 and then 16, or 16 + 20 + 12 = 48 with a lead, which keeps
    // the text clear of it.
    setStyleSheet(u"QLabel#%1 { background: %2; color: %3; border-radius: 6px; padding: %4px %5px %4px %6px;"
                  " font-size: 14px; }"_s.arg(objectName(), fill.name(), foreground.name())
                      .arg(kVerticalPadding)
                      .arg(kHorizontalPadding)
                      .arg(m_textLeft));
    if (!lead.isEmpty())
        m_lead = leadWidget(lead, foreground, this);
    // The style sheet sets the font and the padding: measured before it applies, the bar came out a line
    // tall and cut its text.
    ensurePolished();
    window->installEventFilter(this);
}

SnackBar *SnackBar::current(const QWidget *context, Edge edge)
{
    if (!context)
        return nullptr;
    return context->window()->findChild<SnackBar *>(nameAt(edge), Qt::FindDirectChildrenOnly);
}

SnackBar *SnackBar::show(QWidget *context, const QString &text, const QColor &background,
                         std::chrono::milliseconds duration, const std::shared_ptr<Clock> &clock)
{
    return show(context, text, background, SnackBarLead{}, duration, clock);
}

SnackBar *SnackBar::show(QWidget *context, const QString &text, const QColor &background, const SnackBarLead &lead,
                         std::chrono::milliseconds duration, const std::shared_ptr<Clock> &clock)
{
    return open(context, text, background, lead, Edge::bottom, duration, clock);
}

SnackBar *SnackBar::showOnTop(QWidget *context, const QString &text, const QColor &background,
                              std::chrono::milliseconds duration, const std::shared_ptr<Clock> &clock)
{
    return open(context, text, background, SnackBarLead{}, Edge::top, duration, clock);
}

SnackBar *SnackBar::open(QWidget *context, const QString &text, const QColor &background, const SnackBarLead &lead,
                         Edge edge, std::chrono::milliseconds duration, const std::shared_ptr<Clock> &clock)
{
    QWidget *window = context->window();
    if (SnackBar *previous = current(context, edge))
        previous->dismiss();
    auto *bar = new SnackBar(window, text, background, lead, edge);
    bar->setAttribute(Qt::WA_TransparentForMouseEvents, edge == Edge::top);
    bar->place();
    // Clock and duration must be set before the bar is shown: in a visible window the show event
    // comes during the call, and without a clock no countdown would start.
    bar->m_clock = clock;
    bar->m_duration = duration;
    // Qualified because the static show overloads hide the inherited one.
    bar->QLabel::show();
    bar->raise();
    return bar;
}

// Out of the window's lookup at once; deleted once the current event is over.
void SnackBar::dismiss()
{
    setObjectName(QString());
    hide();
    deleteLater();
}

// The height the text needs at the bar's width, padding included.
int SnackBar::neededHeight(int width) const
{
    const int textWidth = std::max(1, width - m_textLeft - kHorizontalPadding);
    const QRect wrapped = fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, text());
    // The largest measure wins, so no text is cut. With a lead the bar is at least 20 + 2 * 14 =
    // 48 tall, however small the text.
    return std::max({wrapped.height() + 2 * kVerticalPadding, heightForWidth(width), minimumSizeHint().height(),
                     m_lead ? kLeadSize + 2 * kVerticalPadding : 0});
}

void SnackBar::place()
{
    const QWidget *window = parentWidget();
    // At most 560 wide: a window of 1000 gives 560 at x 220, one of 400 gives 368 at x 16.
    const int width = std::max(1, std::min(window->width() - 2 * kSideMargin, 560));
    const int height = std::min(neededHeight(width), std::max(1, window->height() - kEdgeMargin));
    const int top = m_edge == Edge::top ? kEdgeMargin : window->height() - height - kEdgeMargin;
    // In a window 600 tall, a bar of 48 at the bottom starts at 528. The clamp matters in tiny
    // windows: at a height of 20 the bar is 1 tall and its top of -5 becomes 0.
    setGeometry((window->width() - width) / 2, std::max(0, std::min(top, window->height() - height)), width, height);
    if (m_lead)
        m_lead->move(kHorizontalPadding, (height - kLeadSize) / 2);
}

void SnackBar::showEvent(QShowEvent *event)
{
    PlainLabel::showEvent(event);
    // The exchange empties m_clock, so hiding and showing the window again does not start a second
    // countdown.
    if (const std::shared_ptr<Clock> clock = std::exchange(m_clock, nullptr))
        clock->after(m_duration, this, [this] { dismiss(); });
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    // A new width can wrap the text differently, so the height is worked out again along with the
    // position.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

} // namespace korvan
