#include "screen_theme_check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace korvan::host {

using namespace Qt::Literals::StringLiterals;

namespace {

// Text must reach at least the contrast asked of large text (3:1); a label in the other theme's text
// colour is near 1:1. Surfaces: a dark theme's are far below the first bound, a light one's far above
// the second.
constexpr double kLeastTextContrast = 3.0;
// A button's mark may be far fainter than text (an amber glyph on its pale tint is 1.4:1), but not lost in what it
// is drawn on: a channel's teal or blue on a blue button is near 1:1.
constexpr double kLeastMarkContrast = 1.3;
constexpr double kDarkSurfaceAtMost = 0.2;
constexpr double kLightSurfaceAtLeast = 0.5;
// A control's outline (a check box's box, a radio button's ring) must stand out from what it is drawn on as much as
// large text does.
constexpr double kLeastOutlineContrast = 3.0;
// A window's own drawing may leave its rounded corners clear, not a quarter of itself.
constexpr double kMostSeeThrough = 0.25;

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb rgb)
{
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QString hex(QRgb rgb)
{
    return QColor(rgb).name();
}

// The colour that covers most of the area: what the area is drawn on.
QRgb dominantColour(const QImage &screen, const QRegion &area)
{
    QHash<QRgb, int> counts;
    for (const QRect &part : area) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
            for (int x = part.left(); x <= part.right(); ++x)
                ++counts[line[x] | 0xff000000u];
        }
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

// The colour that covers most of the opaque part of a mark as it is drawn.
std::optional<QRgb> markColour(const QImage &mark)
{
    QHash<QRgb, int> counts;
    const QImage pixels = mark.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            if (qAlpha(line[x]) > 200)
                ++counts[line[x] | 0xff000000u];
    }
    std::optional<QRgb> best;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

// The colour in the area that stands out most from the background: the text's, where there is text.
QRgb strongestAgainst(const QImage &screen, const QRect &area, QRgb background)
{
    QRgb strongest = background;
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const double ratio = contrast(line[x], background);
            if (ratio > best) {
                best = ratio;
                strongest = line[x];
            }
        }
    }
    return strongest;
}

QString textOf(const QWidget &widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(&widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(&widget))
        return button->text();
    if (const auto *field = qobject_cast<const QLineEdit *>(&widget))
        return field->text().isEmpty() ? field->placeholderText() : field->text();
    return {};
}

QString nameOf(const QWidget &widget, const QString &text)
{
    const QString name =
        widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName();
    return u"%1 \"%2\""_s.arg(name, text.left(40));
}

// A rectangle of the screen's coordinates in the picture's pixels.
QRect inPixels(const QRect &global, const QImage &screen)
{
    if (global.isEmpty())
        return {};
    const qreal ratio = screen.devicePixelRatio();
    const QRect pixels(QPoint(qRound(global.x() * ratio), qRound(global.y() * ratio)),
                       QSize(qRound(global.width() * ratio), qRound(global.height() * ratio)));
    return pixels.intersected(screen.rect());
}

// Where the widget is seen on the screen, in the picture's pixels: clipped by every widget it stands in
// within its window (a page slid out of a strip or scrolled away shows nothing), not by the window a dialog
// stands over, past whose edge it may reach; empty when nothing of it shows.
QRect shownArea(const QWidget &widget, const QImage &screen)
{
    QRect global(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    for (const QWidget *inner = &widget; !inner->isWindow() && !global.isEmpty(); inner = inner->parentWidget()) {
        const QWidget *holder = inner->parentWidget();
        global &= QRect(holder->mapToGlobal(QPoint(0, 0)), holder->size());
    }
    return inPixels(global, screen);
}

// Where the window's own pixels are hidden by the windows Qt keeps above it: its dialogs and sheets.
QRegion coveredArea(const QWidget &window, const QImage &screen)
{
    QRegion covered;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible())
            continue;
        bool above = false;
        for (const QWidget *holder = other->parentWidget(); holder && !above; holder = holder->parentWidget())
            above = holder->window() == &window;
        if (!above)
            continue;
        covered += inPixels(other->frameGeometry(), screen);
    }
    return covered;
}

// Where the window's lists show their chosen entries, drawn in the accent colour rather than on the surface: a
// drop-down's open list of a single entry is that entry.
QRegion chosenEntries(const QWidget &window, const QImage &screen)
{
    QRegion chosen;
    for (const QAbstractItemView *view : window.findChildren<QAbstractItemView *>()) {
        if (!view->isVisible() || !view->selectionModel())
            continue;
        QModelIndexList entries = view->selectionModel()->selectedIndexes();
        entries << view->currentIndex();
        for (const QModelIndex &entry : std::as_const(entries)) {
            if (!entry.isValid())
                continue;
            const QRect shown = view->visualRect(entry);
            chosen += inPixels(QRect(view->viewport()->mapToGlobal(shown.topLeft()), shown.size()), screen);
        }
    }
    return chosen;
}

// The theme a window is drawn in: the program's, unless it or a window it opened over carries the mark of one of
// its own (the attachments' viewer is dark in either, and so are its questions).
bool drawnDark(const QWidget &window, bool dark)
{
    for (const QWidget *widget = &window; widget; widget = widget->parentWidget())
        if (const QVariant own = widget->property("korvanThemeDark"); own.isValid())
            return own.toBool();
    return dark;
}

void checkSurface(const QImage &screen, const QWidget &window, bool dark, QStringList &faults)
{
    // What the windows above it leave of it: a page under a viewer as large as itself shows nothing.
    const QRegion shown = QRegion(shownArea(window, screen)) - coveredArea(window, screen);
    const QRegion unchosen = shown - chosenEntries(window, screen);
    const QRegion area = unchosen.isEmpty() ? shown : unchosen;
    if (area.isEmpty())
        return;
    const QRgb surface = dominantColour(screen, area);
    const double light = luminance(surface);
    if (dark ? light > kDarkSurfaceAtMost : light < kLightSurfaceAtLeast)
        faults << u"the surface of %1 is %2, not %3"_s.arg(nameOf(window, window.windowTitle()), hex(surface),
                                                           dark ? u"dark"_s : u"light"_s);
}

// A button's icon against the button's own fill (or the surface a flat one stands on).
void checkMark(const QWidget &widget, QRgb background, QStringList &faults)
{
    const auto *button = qobject_cast<const QAbstractButton *>(&widget);
    if (!button || button->icon().isNull())
        return;
    const std::optional<QRgb> mark = markColour(button->icon().pixmap(button->iconSize()).toImage());
    if (!mark)
        return;
    const double ratio = contrast(*mark, background);
    if (ratio < kLeastMarkContrast)
        faults << u"the icon of %1 is lost: %2 on %3 (contrast %4:1)"_s
                      .arg(nameOf(widget, button->text()), hex(*mark), hex(background))
                      .arg(ratio, 0, 'f', 1);
}

// Where a widget's words are drawn within its area: past the icon a tool button shows before them, at its left
// (the bright glyph would stand for the words otherwise).
QRect wordsArea(const QWidget &widget, const QRect &area, qreal ratio)
{
    const auto *tool = qobject_cast<const QToolButton *>(&widget);
    if (!tool || tool->icon().isNull() || tool->toolButtonStyle() != Qt::ToolButtonTextBesideIcon)
        return area;
    const QRect words = area.adjusted(qRound((tool->iconSize().width() + 4) * ratio), 0, 0, 0);
    return words.width() < 4 ? area : words;
}

void checkTexts(const QImage &screen, const QWidget &window, QStringList &faults)
{
    const QRegion covered = coveredArea(window, screen);
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        // Text that cannot be used is meant to be faint.
        if (!widget->isVisible() || !widget->isEnabled())
            continue;
        const QString text = textOf(*widget);
        if (text.trimmed().isEmpty())
            continue;
        const QRect area = shownArea(*widget, screen);
        // A strip lower than a line of its text (a label scrolled almost out of view) shows its frame, not
        // its words: nothing in it is read.
        const int line = qRound(widget->fontMetrics().height() * screen.devicePixelRatio());
        if (area.width() < 4 || area.height() < std::max(4, line) || covered.intersects(area))
            continue;
        const QRgb background = dominantColour(screen, area);
        const QRgb ink = strongestAgainst(screen, wordsArea(*widget, area, screen.devicePixelRatio()), background);
        const double ratio = contrast(ink, background);
        if (ratio < kLeastTextContrast)
            faults << u"%1 is hard to read: %2 on %3 (contrast %4:1)"_s
                          .arg(nameOf(*widget, text), hex(ink), hex(background))
                          .arg(ratio, 0, 'f', 1);
        checkMark(*widget, background, faults);
    }
}

// The box of a check box, the ring of a radio button: each side must show against what lies around it, ticked or not
// (a box drawn in a shade of the window's colour is lost on a dark page, and a ticked one shows a lone mark).
void checkIndicators(const QImage &screen, const QWidget &window, QStringList &faults)
{
    const QRegion covered = coveredArea(window, screen);
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        const bool box = qobject_cast<const QCheckBox *>(button);
        if ((!box && !qobject_cast<const QRadioButton *>(button)) || !button->isVisible() || !button->isEnabled())
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect local = button->style()->subElementRect(
            box ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, button);
        const QRect mark = inPixels(QRect(button->mapToGlobal(local.topLeft()), local.size()), screen);
        const QRect shown = shownArea(*button, screen);
        if (mark.width() < 6 || mark.height() < 6 || !shown.contains(mark) || covered.intersects(mark))
            continue;
        // What it is drawn on, past the outline a style sheet draws around the box the style reports.
        const QRgb around = dominantColour(screen, (QRegion(mark.adjusted(-7, -7, 7, 7)) & screen.rect()) -
                                                       mark.adjusted(-3, -3, 3, 3));
        // Across the middle of each side, from past the outline a style sheet draws around it to a little way in.
        const QPoint centre = mark.center();
        const int half = std::max(2, qRound(screen.devicePixelRatio() * 2));
        double faintest = 0;
        bool first = true;
        for (const QRect &across :
             {QRect(mark.left() - 3, centre.y(), half + 4, 1), QRect(mark.right() - half, centre.y(), half + 4, 1),
              QRect(centre.x(), mark.top() - 3, 1, half + 4), QRect(centre.x(), mark.bottom() - half, 1, half + 4)}) {
            const double side = contrast(strongestAgainst(screen, across & screen.rect(), around), around);
            faintest = first ? side : std::min(faintest, side);
            first = false;
        }
        if (faintest < kLeastOutlineContrast)
            faults << u"the %1 of %2 does not show: contrast %3:1 on %4"_s
                          .arg(box ? u"box"_s : u"ring"_s, nameOf(*button, button->text()))
                          .arg(faintest, 0, 'f', 1)
                          .arg(hex(around));
    }
}

} // namespace

QStringList seeThroughFaults(QWidget &window)
{
    const QImage own = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    qsizetype clear = 0;
    for (int y = 0; y < own.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(own.constScanLine(y));
        clear += std::count_if(line, line + own.width(), [](QRgb pixel) { return qAlpha(pixel) < 255; });
    }
    const double share = own.isNull() ? 0.0 : double(clear) / (double(own.width()) * own.height());
    if (share <= kMostSeeThrough)
        return {};
    return {u"%1 has no background of its own: %2 %% of it shows what is under it"_s.arg(nameOf(window, {}))
                .arg(qRound(share * 100))};
}

QStringList themeFaultsOnScreen(const QImage &screen, bool dark)
{
    const QImage picture = screen.convertToFormat(QImage::Format_RGB32);
    QStringList faults;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        faults << seeThroughFaults(*window);
        checkSurface(picture, *window, drawnDark(*window, dark), faults);
        checkTexts(picture, *window, faults);
        checkIndicators(picture, *window, faults);
    }
    return faults;
}

} // namespace korvan::host
