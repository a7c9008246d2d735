#include "ui_script_runner.h"

#include "desktop_theme_double.h"
#include "layout_fit_check.h"
#include "screen_theme_check.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace korvan::host {

using namespace Qt::Literals::StringLiterals;

namespace {

// Whether something on screen is still on its way (a page sliding in, a sheet fading in): a busy program may
// draw the same frame twice in a row in the middle of it. Endless animations (spinners) never end and are
// left out.
bool animating()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget *window) {
        const QList<QAbstractAnimation *> animations = window->findChildren<QAbstractAnimation *>();
        return window->isVisible() &&
               std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation *animation) {
                   return animation->state() == QAbstractAnimation::Running && animation->loopCount() >= 0;
               });
    });
}

QPixmap screenshotOf(QWidget &window)
{
    // The whole screen shows what a user sees: the frame the window manager drew and open pop-ups.
    if (QScreen *screen = window.screen()) {
        const QPixmap shot = screen->grabWindow(0);
        if (!shot.isNull())
            return shot;
    }
    return window.grab();
}

// Whether the name begins with the stem; a widget left unnamed has a null name, which QString's own
// test finds to begin with nothing but a null stem, so "*" alone would never reach it.
bool startsAlike(const QString &name, const QString &stem)
{
    return stem.isEmpty() || name.startsWith(stem);
}

// Where a user clicks a button: the middle of what takes the click, for a check box or a radio button its mark and
// words, which may be far narrower than the row its layout gives it.
QPoint clickPoint(const QAbstractButton &button)
{
    const bool box = qobject_cast<const QCheckBox *>(&button);
    if (!box && !qobject_cast<const QRadioButton *>(&button))
        return button.rect().center();
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return button.style()
        ->subElementRect(box ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect, &option, &button)
        .center();
}

// A widget as a failure names it: its class and name, and for an unnamed one the nearest named widget it is in.
QString describe(const QWidget *widget)
{
    if (!widget)
        return u"no window of the program"_s;
    QString named = u"%1 \"%2\""_s.arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
    const QWidget *holder = widget->parentWidget();
    while (widget->objectName().isEmpty() && holder && holder->objectName().isEmpty())
        holder = holder->parentWidget();
    if (widget->objectName().isEmpty() && holder)
        named += u" in "_s + describe(holder);
    return named;
}

// The modal window that keeps a user's clicks and keys from the widget's window, by Qt's rule for the newest modal
// window: an application-modal one blocks every window but itself and those it owns, a window-modal one the windows
// of its owner. Pop-ups and tooltips are never blocked.
const QWindow *modalBlocking(const QWidget &widget)
{
    const QWindow *window = widget.window()->windowHandle();
    const QWindow *modal = QGuiApplication::modalWindow();
    if (!window || !modal || window == modal || modal->isAncestorOf(window) || window->type() == Qt::Popup ||
        window->type() == Qt::ToolTip)
        return nullptr;
    bool blocked = modal->modality() == Qt::ApplicationModal;
    for (const QWindow *owner = window; owner && !blocked; owner = owner->parent(QWindow::IncludeTransients))
        blocked = owner->isAncestorOf(modal);
    return blocked ? modal : nullptr;
}

// A modal window as a failure names it: the dialog it shows, or else its title.
QString describe(const QWindow &modal)
{
    const QWidget *dialog = QApplication::activeModalWidget();
    return dialog && dialog->windowHandle() == &modal ? describe(dialog) : u"window \"%1\""_s.arg(modal.title());
}

// As a user scrolls before clicking: each scroll area the point lies in, the innermost first, shows the widget, or
// at least the point when the widget is taller or wider than what the area shows.
void scrollIntoView(QWidget *widget, QPoint point)
{
    for (QWidget *holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(holder);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        area->ensureWidgetVisible(widget);
        const QPoint inContent = widget->mapTo(area->widget(), point);
        area->ensureVisible(inContent.x(), inContent.y());
    }
}

// What keeps a user from acting on the widget at the point (in its own coordinates), or nothing: the widget hidden or
// disabled, its window blocked by a modal one, or another widget drawn over it there (even one whose background lets
// it show through), as the screen shows it once the point is scrolled into view.
QString obstacle(QWidget &widget, QPoint point)
{
    if (!widget.isVisible())
        return describe(&widget) + u" is hidden"_s;
    if (!widget.isEnabled())
        return describe(&widget) + u" is disabled"_s;
    if (const QWindow *modal = modalBlocking(widget))
        return u"%1 is blocked by the modal %2"_s.arg(describe(&widget), describe(*modal));
    scrollIntoView(&widget, point);
    QWidget *found = QApplication::widgetAt(widget.mapToGlobal(point));
    if (found != &widget && !widget.isAncestorOf(found))
        return u"%1 is covered at %2,%3 by %4"_s.arg(describe(&widget))
            .arg(point.x())
            .arg(point.y())
            .arg(describe(found));
    return {};
}

} // namespace

void UiScriptRunner::startFromEnvironment(QWidget *window)
{
    const QString path = qEnvironmentVariable(kEnvironmentVariable);
    if (path.isEmpty() || !window)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "E2E: script not readable: %s\n", qPrintable(path));
        return;
    }
    const QJsonArray steps = QJsonDocument::fromJson(file.readAll()).object().value(u"steps"_s).toArray();
    auto *runner = new UiScriptRunner(steps, window, kStepTimeout, window);
    connect(runner, &UiScriptRunner::failed, window, [] { QCoreApplication::exit(2); });
}

UiScriptRunner::UiScriptRunner(QJsonArray steps, QWidget *window, std::chrono::milliseconds stepTimeout,
                               QObject *parent)
    : QObject(parent), m_steps(std::move(steps)), m_window(window), m_stepTimeout(stepTimeout)
{
    m_stepStarted = std::chrono::steady_clock::now();
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer.start(100);
}

QWidget *UiScriptRunner::find(const QString &name, int nth, bool hiddenToo) const
{
    // A name ending in "*" stands for every name that begins alike (one made of a record's id).
    const bool prefix = name.endsWith(u'*');
    const QString stem = prefix ? name.chopped(1) : name;
    // Widgets repeated per record share one name: the nth visible one (from 0) is meant, in creation order.
    int skipped = 0;
    const auto matches = [&](const QWidget *widget) {
        if ((!hiddenToo && !widget->isVisible()) ||
            !(prefix ? startsAlike(widget->objectName(), stem) : widget->objectName() == name))
            return false;
        return skipped++ == nth;
    };
    const auto within = [&](QWidget *root) -> QWidget * {
        for (QWidget *widget : root->findChildren<QWidget *>()) {
            if (matches(widget))
                return widget;
        }
        return nullptr;
    };
    if (QWidget *found = within(m_window))
        return found;
    // A dialog opened without a parent is a window of its own.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top == m_window || (!hiddenToo && !top->isVisible()))
            continue;
        if (matches(top))
            return top;
        if (QWidget *found = within(top))
            return found;
    }
    return nullptr;
}

QWidget *UiScriptRunner::findShown(const QString &name, int nth)
{
    QWidget *shown = find(name, nth);
    if (const QWidget *hidden = shown ? nullptr : find(name, nth, true))
        m_unreachable = describe(hidden) + u" is hidden"_s;
    return shown;
}

QAbstractButton *UiScriptRunner::findButtonShowing(const QString &name, const QString &text) const
{
    // Buttons made from a list of records share one name; the text tells one person's chip from another's.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        // A name ending in "*" stands for every name it begins.
        const bool prefix = name.endsWith(u'*');
        const QString stem = prefix ? name.chopped(1) : name;
        for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
            const bool named = prefix ? startsAlike(button->objectName(), stem) : button->objectName() == stem;
            if (named && button->isVisible() && button->text() == text)
                return button;
        }
    }
    return nullptr;
}

QWidget *UiScriptRunner::findEditorLabelled(const QString &label) const
{
    // Text fields name their editor after their label, as a screen reader reads it.
    const auto labelled = [&label](QWidget *root) -> QWidget * {
        for (QWidget *editor : root->findChildren<QWidget *>()) {
            const bool isEditor = qobject_cast<QLineEdit *>(editor) || qobject_cast<QPlainTextEdit *>(editor);
            if (isEditor && editor->isVisible() && editor->accessibleName() == label)
                return editor;
        }
        return nullptr;
    };
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // The dialogs on top first: the field being typed into is in the newest window.
        if (top != m_window && top->isVisible()) {
            if (QWidget *found = labelled(top))
                return found;
        }
    }
    return labelled(m_window);
}

bool UiScriptRunner::reachable(QWidget *widget, QPoint point)
{
    // The point is read as the screen shows it: the layouts a page has asked for are done before it is drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_unreachable = obstacle(*widget, point);
    return m_unreachable.isEmpty();
}

bool UiScriptRunner::clickAt(QWidget *widget, QPoint point)
{
    // As a user's mouse: until the point shows the widget or one of its own (a window still opening, a page sliding
    // in) and its window takes input, the step waits.
    if (!reachable(widget, point))
        return false;
    // After this step: a button that opens a modal dialog runs the dialog's own loop, in which the next steps go on.
    // By then the page may have moved or covered the widget (a picture loaded, a label grown): it is looked at again,
    // and a click that would land elsewhere is not made; the step is tried again, and ends when its click is made.
    m_clickPending = true;
    const QPointer<QWidget> meant = widget;
    QTimer::singleShot(0, this, [this, meant, point] {
        m_clickPending = false;
        if (!meant || !reachable(meant, point))
            return;
        endStep();
        // The press and the release enter as the window system gives them, through the window under the point: Qt's
        // own routing then applies, so an open pop-up takes the click and closes, and a widget that grabbed the
        // mouse gets it.
        QWindow *window = meant->window()->windowHandle();
        QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(meant->mapToGlobal(point)));
    });
    return true;
}

void UiScriptRunner::fail(const QString &why)
{
    m_timer.stop();
    log(u"E2E: step %1 failed: %2"_s.arg(m_next + 1).arg(why));
    Q_EMIT failed(why);
}

void UiScriptRunner::log(const QString &line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
    Q_EMIT logged(line);
}

void UiScriptRunner::endStep()
{
    log(u"E2E: step %1 done"_s.arg(m_next + 1));
    ++m_next;
    m_stepStarted = std::chrono::steady_clock::now();
}

void UiScriptRunner::tick()
{
    if (!m_window)
        return m_timer.stop();
    // A click on its way ends its step when it is made.
    while (m_next < m_steps.size() && !m_clickPending) {
        const QJsonObject step = m_steps.at(m_next).toObject();
        m_unreachable.clear();
        if (!runStep(step)) {
            if (std::chrono::steady_clock::now() - m_stepStarted > m_stepTimeout) {
                // A typed text may be a password: the log names the field, not what was typed into it.
                QJsonObject shown = step;
                if (shown.contains(u"text"_s))
                    shown.insert(u"text"_s, u"…"_s);
                const QString what = QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact));
                fail(m_unreachable.isEmpty() ? what : what + u": "_s + m_unreachable);
            }
            return;
        }
        if (m_clickPending)
            return;
        endStep();
        // A key happens once this tick is over: the next step sees what it did.
        if (step.contains(u"press"_s))
            return;
    }
    if (m_next >= m_steps.size())
        m_timer.stop();
}

bool UiScriptRunner::sizeWindow(const QString &width)
{
    // Plain sizes rather than maximizing: the window manager answers a change of state late, and the
    // window's height stays the same at every width.
    if (!m_startGeometry) {
        // The window has been shown by now, where and as large as the program put it.
        m_startGeometry = QRect(m_window->pos(), m_window->size());
    }
    QSize wanted = m_startGeometry->size();
    if (width == u"narrowest"_s) {
        // The least width the window's layout allows.
        wanted.setWidth(m_window->minimumWidth());
    } else if (width == u"widest"_s) {
        const QScreen *screen = m_window->screen();
        if (!screen)
            return false;
        const int frame = m_window->frameGeometry().width() - m_window->width();
        wanted.setWidth(screen->availableGeometry().width() - frame);
    }
    // Back at the start, also where it started: the window manager shifts a window grown off the screen.
    const bool placed = width != u"start"_s || m_window->pos() == m_startGeometry->topLeft();
    if (m_window->size() == wanted && placed)
        return true;
    // Asked again on each tick until the window manager has done it.
    m_window->resize(wanted);
    if (!placed)
        m_window->move(m_startGeometry->topLeft());
    return false;
}

bool UiScriptRunner::takeScreenshot(const QJsonObject &step)
{
    // The screen holds what was last drawn: the window draws now, and the picture is taken on later
    // ticks, once the display server has it and nothing moves any more (a page sliding in), or after
    // a while if something keeps moving.
    if (!std::exchange(m_screenshotDrawn, true)) {
        m_window->repaint();
        m_lastShot = QImage();
        m_shotTries = 0;
        return false;
    }
    const QImage shot = screenshotOf(*m_window).toImage();
    if ((shot != m_lastShot || animating()) && ++m_shotTries < kSettleTries) {
        m_lastShot = shot;
        return false;
    }
    m_screenshotDrawn = false;
    m_lastShot = QImage();
    if (!shot.save(step.value(u"screenshot"_s).toString()))
        return false;
    if (!step.contains(u"theme"_s))
        return true;
    const QString theme = step.value(u"theme"_s).toString();
    const QStringList faults = themeFaultsOnScreen(shot, theme == u"dark"_s);
    if (faults.isEmpty())
        return true;
    fail(u"not in the %1 theme: %2"_s.arg(theme, faults.join(u"; "_s)));
    return false;
}

bool UiScriptRunner::runStep(const QJsonObject &step)
{
    if (step.contains(u"waitFor"_s))
        return find(step.value(u"waitFor"_s).toString()) != nullptr;
    if (step.contains(u"waitProperty"_s)) {
        const QWidget *widget = find(step.value(u"waitProperty"_s).toString());
        return widget && widget->property(step.value(u"property"_s).toString().toUtf8().constData()).toJsonValue() ==
                             step.value(u"value"_s);
    }
    if (step.contains(u"waitGone"_s))
        return find(step.value(u"waitGone"_s).toString()) == nullptr;
    if (step.contains(u"set"_s)) {
        QWidget *widget = findShown(step.value(u"set"_s).toString());
        if (!widget)
            widget = findEditorLabelled(step.value(u"set"_s).toString());
        auto *line = qobject_cast<QLineEdit *>(widget);
        if (!line && widget)
            line = widget->findChild<QLineEdit *>();
        // A field of several lines has a plain text editor in place of the line.
        auto *lines = line || !widget ? nullptr : qobject_cast<QPlainTextEdit *>(widget);
        if (!line && !lines && widget)
            lines = widget->findChild<QPlainTextEdit *>();
        if (lines) {
            if (!reachable(lines, lines->rect().center()))
                return false;
            lines->setPlainText(step.value(u"text"_s).toString());
            return true;
        }
        if (!line || !reachable(line, line->rect().center()))
            return false;
        line->setText(step.value(u"text"_s).toString());
        // As typed by a user: a field's formatters (capitals, lengths) follow the user's edits only.
        Q_EMIT line->textEdited(line->text());
        return true;
    }
    if (step.contains(u"click"_s)) {
        auto *button = step.contains(u"text"_s)
                           ? findButtonShowing(step.value(u"click"_s).toString(), step.value(u"text"_s).toString())
                           : qobject_cast<QAbstractButton *>(
                                 findShown(step.value(u"click"_s).toString(), step.value(u"nth"_s).toInt()));
        return button && clickAt(button, clickPoint(*button));
    }
    if (step.contains(u"tap"_s)) {
        QWidget *widget = findShown(step.value(u"tap"_s).toString(), step.value(u"nth"_s).toInt());
        if (!widget)
            return false;
        // A row of a list is tapped where the list draws it, on the list's drawing area.
        QPoint point = widget->rect().center();
        if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            const QModelIndex index =
                view->model() ? view->model()->index(step.value(u"row"_s).toInt(), 0) : QModelIndex();
            if (!index.isValid())
                return false;
            widget = view->viewport();
            const QRect row = view->visualRect(index);
            point = step.contains(u"x"_s)
                        ? row.topLeft() + QPoint(step.value(u"x"_s).toInt(), step.value(u"y"_s).toInt())
                        : row.center();
            // A button the list's delegate draws in the row, asked of the delegate by its name.
            if (step.contains(u"button"_s)) {
                QRect button;
                if (!QMetaObject::invokeMethod(view->itemDelegate(), "paintedButton", Qt::DirectConnection,
                                               Q_RETURN_ARG(QRect, button), Q_ARG(QModelIndex, index),
                                               Q_ARG(QString, step.value(u"button"_s).toString())) ||
                    button.isEmpty())
                    return false;
                point = button.center();
            }
        } else if (step.contains(u"x"_s)) {
            point = QPoint(step.value(u"x"_s).toInt(), step.value(u"y"_s).toInt());
        }
        return clickAt(widget, point);
    }
    if (step.contains(u"press"_s)) {
        QWidget *widget = findShown(step.value(u"press"_s).toString());
        const QKeySequence key = QKeySequence::fromString(step.value(u"key"_s).toString());
        if (!widget || key.isEmpty() || !reachable(widget, widget->rect().center()))
            return false;
        const QPointer<QWidget> target = widget;
        QTimer::singleShot(0, widget, [target, key] {
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, key[0].key(), key[0].keyboardModifiers());
                if (target)
                    QApplication::sendEvent(target, &event);
            }
        });
        return true;
    }
    if (step.contains(u"select"_s)) {
        auto *combo = qobject_cast<QComboBox *>(findShown(step.value(u"select"_s).toString()));
        const int index = combo ? combo->findText(step.value(u"text"_s).toString()) : -1;
        if (index < 0 || !reachable(combo, combo->rect().center()))
            return false;
        combo->setCurrentIndex(index);
        // As a user's choice: screens that follow only the user's choices hear of it.
        Q_EMIT combo->activated(index);
        return true;
    }
    if (step.contains(u"openList"_s) || step.contains(u"closeList"_s)) {
        // A drop-down's list, open for a screenshot that checks it as a window of its own, then closed again.
        const bool open = step.contains(u"openList"_s);
        auto *combo =
            qobject_cast<QComboBox *>(findShown(step.value(open ? u"openList"_s : u"closeList"_s).toString()));
        if (!combo)
            return false;
        // An open list may lie over its own drop-down.
        if (open && !combo->view()->isVisible() && !reachable(combo, combo->rect().center()))
            return false;
        if (open)
            combo->showPopup();
        else
            combo->hidePopup();
        return combo->view()->isVisible() == open;
    }
    if (step.contains(u"waitRoute"_s)) {
        const QWidget *content = find(u"routerContent"_s);
        return content && content->property("location").toString() == step.value(u"waitRoute"_s).toString();
    }
    if (step.contains(u"desktopTheme"_s)) {
        testing::switchDesktopScheme(step.value(u"desktopTheme"_s).toString() == u"dark"_s
                                         ? testing::DesktopScheme::dark
                                         : testing::DesktopScheme::light);
        return true;
    }
    if (step.contains(u"window"_s))
        return sizeWindow(step.value(u"window"_s).toString());
    if (step.contains(u"screenshot"_s))
        return takeScreenshot(step);
    if (step.contains(u"fits"_s)) {
        const QWidget *page = find(step.value(u"fits"_s).toString());
        if (!page)
            return false;
        const QStringList faults =
            layoutFitFaults(*page, step.value(u"whole"_s).toBool() ? Shortened::cut : Shortened::allowed);
        if (faults.isEmpty()) {
            m_fitTries = 0;
            return true;
        }
        // A page just resized lays itself out over the next ticks (a flowing row finds its height, then
        // the column around it): only what is still cut once it has had them is a fault.
        if (++m_fitTries < kSettleTries)
            return false;
        m_fitTries = 0;
        fail(u"not readable at %1 px: %2"_s.arg(page->width()).arg(faults.join(u"; "_s)));
        return false;
    }
    if (step.contains(u"quit"_s)) {
        QCoreApplication::exit(0);
        return true;
    }
    fail(u"unknown step"_s);
    return false;
}

} // namespace korvan::host
