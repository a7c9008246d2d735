#include "core/widgets/snack_bar.h"

#include "core/theme/korvan_theme_context.h"

#include <QEvent>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kVerticalPadding = 14;
constexpr int kHorizontalPadding = 16;
constexpr int kSideMargin = 16;
constexpr int kBottomMargin = 24;

// The height the text needs at the bar's width, padding included.
int neededHeight(const QLabel &bar, int width)
{
    const int textWidth = std::max(1, width - 2 * kHorizontalPadding);
    const QRect text = bar.fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, bar.text());
    return std::max({text.height() + 2 * kVerticalPadding, bar.heightForWidth(width), bar.minimumSizeHint().height()});
}

} // namespace

SnackBar::SnackBar(QWidget *window, const QString &text, const QColor &background) : QLabel(text, window)
{
    // A bar on kSnackRed is a failure: drawn in the error colour of the theme in force, so that it reads in both.
    const KorvanColorScheme &scheme = KorvanThemeContext::of(window).theme().scheme;
    const bool failed = background == kSnackRed && scheme.error.isValid();
    const QColor fill = failed ? scheme.error : background;
    const QColor foreground = failed && scheme.onError.isValid() ? scheme.onError : QColor(Qt::white);
    setObjectName(u"snackBar"_s);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QLabel#snackBar { background: %1; color: %2; border-radius: 6px; padding: %3px %4px;"
                  " font-size: 14px; }"_s.arg(fill.name(), foreground.name())
                      .arg(kVerticalPadding)
                      .arg(kHorizontalPadding));
    // The style sheet sets the font and the padding: measured before it applies, the bar came out a line
    // tall and cut its text.
    ensurePolished();
    window->installEventFilter(this);
}

SnackBar *SnackBar::current(const QWidget *context)
{
    if (!context)
        return nullptr;
    return context->window()->findChild<SnackBar *>(u"snackBar"_s, Qt::FindDirectChildrenOnly);
}

SnackBar *SnackBar::show(QWidget *context, const QString &text, const QColor &background,
                         std::chrono::milliseconds duration, const std::shared_ptr<Clock> &clock)
{
    QWidget *window = context->window();
    if (SnackBar *previous = current(context))
        previous->dismiss();
    auto *bar = new SnackBar(window, text, background);
    bar->place();
    bar->QLabel::show();
    bar->raise();
    clock->after(duration, bar, [bar] { bar->dismiss(); });
    return bar;
}

// Out of the window's lookup at once; deleted once the current event is over.
void SnackBar::dismiss()
{
    setObjectName(QString());
    hide();
    deleteLater();
}

void SnackBar::place()
{
    const QWidget *window = parentWidget();
    const int width = std::max(1, std::min(window->width() - 2 * kSideMargin, 560));
    const int height = std::min(neededHeight(*this, width), std::max(1, window->height() - kBottomMargin));
    setGeometry((window->width() - width) / 2, std::max(0, window->height() - height - kBottomMargin), width, height);
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

} // namespace korvan
