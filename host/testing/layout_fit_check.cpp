#include "layout_fit_check.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace korvan::host {

using namespace Qt::Literals::StringLiterals;

namespace {

// A line's own inner room, as Qt's line edit keeps it on each side of its text.
constexpr int kLineInset = 2;
// Between a push button's icon and its text, as Qt's styles draw them.
constexpr int kIconGap = 4;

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
std::optional<QString> cutText(const QWidget &widget, Shortened shortened)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget)) {
        const QString text = label->text();
        if (text.isEmpty() || Qt::mightBeRichText(text))
            return std::nullopt;
        const int room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
        // A wrapping label breaks its lines between words only: a word wider than the label (an e-mail address)
        // is cut all the same.
        if (label->wordWrap()) {
            const QStringList words = text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
            const auto wide = std::find_if(words.begin(), words.end(),
                                           [&](const QString &word) { return advance(*label, word) > room; });
            return wide != words.end() ? std::optional(*wide) : std::nullopt;
        }
        if (text.contains(u'\n'))
            return std::nullopt;
        return advance(*label, text) > room ? std::optional(text) : std::nullopt;
    }
    // A tab bar too narrow for its tabs shows some of them cut, behind its scroll arrows.
    if (const auto *tabs = qobject_cast<const QTabBar *>(&widget)) {
        const QList<QToolButton *> arrows = tabs->findChildren<QToolButton *>();
        if (std::any_of(arrows.begin(), arrows.end(), [](const QToolButton *arrow) { return arrow->isVisible(); }))
            return tabs->tabText(tabs->count() - 1);
        for (int tab = 0; tab < tabs->count(); ++tab) {
            const QRect shown = tabs->tabRect(tab);
            if (shown.left() < 0 || shown.right() >= tabs->width())
                return tabs->tabText(tab);
        }
        return std::nullopt;
    }
    if (const auto *line = qobject_cast<const QLineEdit *>(&widget)) {
        const QString text = line->text();
        if (text.isEmpty() || line->echoMode() != QLineEdit::Normal || line->hasFocus() ||
            (shortened == Shortened::allowed && line->toolTip() == text))
            return std::nullopt;
        QStyleOptionFrame option;
        option.initFrom(line);
        option.lineWidth = line->hasFrame() ? line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        const QMargins margins = line->textMargins();
        const int room = line->style()->subElementRect(QStyle::SE_LineEditContents, &option, line).width() -
                         margins.left() - margins.right() - 2 * kLineInset;
        return advance(*line, text) > room ? std::optional(text) : std::nullopt;
    }
    if (const auto *button = qobject_cast<const QPushButton *>(&widget)) {
        const QString text = button->text();
        if (text.isEmpty())
            return std::nullopt;
        // The label is drawn inside the button's padding and border, its icon a small gap before the text.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        if (button->isFlat())
            option.features |= QStyleOptionButton::Flat;
        const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + kIconGap;
        // "&&" shows as one "&", a single "&" marks the next letter.
        const int shown = button->fontMetrics().size(Qt::TextShowMnemonic, text).width();
        return shown + icon > room ? std::optional(text) : std::nullopt;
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

// How far right, on the page, the widget can be seen without scrolling sideways: the page's own edge, or the
// nearer right edge of a scrolling area that holds it (content wider than its area is cut there). A row that
// scrolls sideways (a strip of tiles) is meant to run past it: what it holds shows through its viewport, which is
// measured with the area itself.
std::optional<int> visibleRight(const QWidget &widget, const QWidget &page)
{
    int right = page.width();
    for (const QWidget *inner = widget.parentWidget(); inner && inner != &page; inner = inner->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(inner->parentWidget());
        if (!area || inner != area->viewport())
            continue;
        if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            return std::nullopt;
        right = std::min(right, inner->mapTo(&page, QPoint(inner->width(), 0)).x());
    }
    return right;
}

} // namespace

QStringList layoutFitFaults(const QWidget &page, Shortened shortened)
{
    QStringList faults;
    for (const QWidget *widget : page.findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->width() <= 0)
            continue;
        // The inner parts of a scrolling area move with it; the area itself is measured.
        const int right = widget->mapTo(&page, QPoint(widget->width(), 0)).x();
        const std::optional<int> edge = visibleRight(*widget, page);
        if (edge && right > *edge && !qobject_cast<const QAbstractScrollArea *>(widget->parentWidget()))
            faults.append(u"%1 ends at %2, past the right edge at %3 of what the page shows"_s.arg(named(*widget))
                              .arg(right)
                              .arg(*edge));
        if (const std::optional<QString> text = cutText(*widget, shortened))
            faults.append(u"%1 cuts \"%2\""_s.arg(named(*widget), *text));
    }
    return faults;
}

} // namespace korvan::host
