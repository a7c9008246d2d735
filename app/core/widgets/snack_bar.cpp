#include "core/widgets/snack_bar.h"

#include <QEvent>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

SnackBar::SnackBar(QWidget *window, const QString &text, const QColor &background) : QLabel(text, window)
{
    setObjectName(u"snackBar"_s);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"QLabel#snackBar { background: %1; color: white; border-radius: 6px; padding: 14px 16px;"
                  " font-size: 14px; }"_s.arg(background.name()));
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
    const int width = std::min(window->width() - 32, 560);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - 24, width, height);
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

} // namespace korvan
