#include "layout_fit_check.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionFrame>

#include <optional>

namespace korvan::host {

using namespace Qt::Literals::StringLiterals;

namespace {

// A line's own inner room, as Qt's line edit keeps it on each side of its text.
constexpr int kLineInset = 2;

QString named(const QWidget &widget)
{
    const QString name = widget.objectName();
    const QString own = u"%1%2"_s.arg(QString::fromLatin1(widget.metaObject()->className()),
                                      name.isEmpty() ? QString() : u" \"%1\""_s.arg(name));
    // A widget without a name of its own is told by the nearest named one that holds it.
    if (!name.isEmpty())
        return own;
    for (const QWidget *holder = widget.parentWidget(); holder; holder = holder->parentWidget()) {
        if (!holder->objectName().isEmpty())
            return u"%1 in %2"_s.arg(own, named(*holder));
    }
    return own;
}

int advance(const QWidget &widget, const QString &text)
{
    return widget.fontMetrics().horizontalAdvance(text);
}

// Whether the text the widget shows is cut, and which text.
std::optional<QString> cutText(const QWidget &widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget)) {
        const QString text = label->text();
        if (text.isEmpty() || label->wordWrap() || Qt::mightBeRichText(text) || text.contains(u'\n'))
            return std::nullopt;
        const int room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
        return advance(*label, text) > room ? std::optional(text) : std::nullopt;
    }
    if (const auto *line = qobject_cast<const QLineEdit *>(&widget)) {
        const QString text = line->text();
        if (text.isEmpty() || line->echoMode() != QLineEdit::Normal || line->hasFocus() || line->toolTip() == text)
            return std::nullopt;
        QStyleOptionFrame option;
        option.initFrom(line);
        option.lineWidth = line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        const QMargins margins = line->textMargins();
        const int room = line->style()->subElementRect(QStyle::SE_LineEditContents, &option, line).width() -
                         margins.left() - margins.right() - 2 * kLineInset;
        return advance(*line, text) > room ? std::optional(text) : std::nullopt;
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget)) {
        const QString text = button->text();
        if (text.isEmpty())
            return std::nullopt;
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width();
        return advance(*button, text) + icon > button->width() ? std::optional(text) : std::nullopt;
    }
    if (const auto *box = qobject_cast<const QComboBox *>(&widget)) {
        const QString text = box->currentText();
        return !text.isEmpty() && advance(*box, text) > box->width() ? std::optional(text) : std::nullopt;
    }
    return std::nullopt;
}

// A row that scrolls sideways (a strip of tiles) is meant to run past the page: what it holds shows through
// its viewport, which is measured with the area itself.
bool insideSidewaysStrip(const QWidget &widget, const QWidget &page)
{
    for (const QWidget *inner = widget.parentWidget(); inner && inner != &page; inner = inner->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(inner->parentWidget());
        if (area && inner == area->viewport() && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            return true;
    }
    return false;
}

} // namespace

QStringList layoutFitFaults(const QWidget &page)
{
    QStringList faults;
    for (const QWidget *widget : page.findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->width() <= 0)
            continue;
        // The inner parts of a scrolling area move with it; the area itself is measured.
        const int right = widget->mapTo(&page, QPoint(widget->width(), 0)).x();
        if (right > page.width() && !qobject_cast<const QAbstractScrollArea *>(widget->parentWidget()) &&
            !insideSidewaysStrip(*widget, page))
            faults.append(
                u"%1 ends at %2, past the page's right edge at %3"_s.arg(named(*widget)).arg(right).arg(page.width()));
        if (const std::optional<QString> text = cutText(*widget))
            faults.append(u"%1 cuts \"%2\""_s.arg(named(*widget), *text));
    }
    return faults;
}

} // namespace korvan::host
