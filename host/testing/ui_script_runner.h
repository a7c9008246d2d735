#pragma once

#include <QImage>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class QAbstractButton;

namespace korvan::host {

// The driver of the test build of the program, switched on by KORVAN_E2E_SCRIPT naming a JSON file
// of steps, run in order against widgets of the window found by object name:
//   {"waitFor": "name"}                 wait until the widget is visible
//   {"waitGone": "name"}                wait until no such widget is visible
//   {"waitProperty": "name", "property": "p", "value": v}   wait until the widget's property has the value
//   {"set": "name", "text": "..."}      type into a text field (the field, or the line edit or plain
//                                       text editor inside it),
//                                       or else into the text field whose label is the name
//   {"click": "name"}                   a mouse click at the centre of a button (of a check box's mark and
//                                       words), once this step is over (a modal dialog it opens runs its own
//                                       loop, in which the next steps go on); it enters through the window
//                                       under that point as the window system's would, so a modal dialog
//                                       blocks it and an open pop-up takes it and closes
//   {"click": "name", "text": "..."}   likewise the one of the buttons of that name that shows the text
//   {"press": "name", "key": "Return"}  a key typed into the widget, likewise after this step
//   {"tap": "name"}                     a mouse click in the middle of any widget (a card), likewise;
//                                       with "x" and "y" at that point, on a list at its "row" (there, "x"
//                                       and "y" from the row's corner), or on the button of that name
//                                       ("button") the list's delegate draws in the row
//   "nth": n beside "click" or "tap"    the nth visible widget of that name (from 0), for one per record
//   {"select": "name", "text": "..."}   choose the entry of a drop-down that has the text
//   {"openList": "name"}, {"closeList": "name"}   open or close a drop-down's list (a screenshot then
//                                       checks the open list as a window of its own)
//   {"waitRoute": "/path"}              wait until the router shows the path
//   {"desktopTheme": "dark"|"light"}    the desktop switches to its dark or light colour scheme
//   {"window": "narrowest"|"widest"|"start"}   size the window: the least width its layout allows,
//                                       the width of the screen, or back to the size it started with
//   {"screenshot": "file.png"}          save the screen (the window with its frame and pop-ups)
//   {"screenshot": "file.png", "theme": "dark"|"light"}   and fail unless the windows on it are in
//                                       that theme with every text readable
//   {"fits": "name"}                    fail unless every text on the page of that name reads whole
//                                       and nothing passes its right edge
//   {"fits": "name", "whole": true}     the same, and no field's value is shown cut short either
//   {"quit": true}                      end the program
// Widgets are looked for in the window and in the other windows shown (dialogs without a parent); a
// name ending in "*" stands for every name that begins alike.
// Click, tap, set, select, press and openList act only on what a user could reach: a widget shown, enabled, in
// a window no modal dialog blocks, and on screen at its point once scrolled into view. Until then the step
// waits; a click whose widget the page moved or covered before it was made is tried again, and is logged
// once, when it is made.
// Each wait gives up after 30 seconds; the program then ends with status 2 and says which step failed and
// what kept a user from its widget.
class UiScriptRunner final : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kEnvironmentVariable = "KORVAN_E2E_SCRIPT";
    static constexpr auto kStepTimeout = std::chrono::seconds(30);
    // Ticks a screenshot waits for the screen to stop changing, and a page for its layout to settle: five
    // seconds, as a busy machine takes a few to lay out and draw the widest dashboard.
    static constexpr int kSettleTries = 50;

    // Starts the script named by the environment, if any, on the window.
    static void startFromEnvironment(QWidget *window);

    UiScriptRunner(QJsonArray steps, QWidget *window, std::chrono::milliseconds stepTimeout = kStepTimeout,
                   QObject *parent = nullptr);

Q_SIGNALS:
    // Each line of the run's log, as it is written.
    void logged(const QString &line);
    // A step failed: the program that runs the script ends.
    void failed(const QString &why);

private:
    void tick();
    // True when the step is done, false to try again on the next tick.
    bool runStep(const QJsonObject &step);
    void fail(const QString &why);
    void log(const QString &line);
    // The step is over: logged, and the next one starts.
    void endStep();
    // True when a user could act on the widget at the point (in its own coordinates), scrolled into view first;
    // otherwise m_unreachable says why.
    bool reachable(QWidget *widget, QPoint point);
    // True once a mouse click at the point of the widget is on its way, false while a user could not reach it.
    bool clickAt(QWidget *widget, QPoint point);
    // True once the window has the size asked for, false to look again on the next tick.
    bool sizeWindow(const QString &width);
    // True once the screenshot is saved (and, when asked, found in its theme).
    bool takeScreenshot(const QJsonObject &step);
    [[nodiscard]] QWidget *find(const QString &name, int nth = 0, bool hiddenToo = false) const;
    // The nth shown widget of the name; when there is none but a hidden one, m_unreachable says so.
    QWidget *findShown(const QString &name, int nth = 0);
    [[nodiscard]] QAbstractButton *findButtonShowing(const QString &name, const QString &text) const;
    [[nodiscard]] QWidget *findEditorLabelled(const QString &label) const;

    QJsonArray m_steps;
    QPointer<QWidget> m_window;
    int m_next = 0;
    bool m_screenshotDrawn = false;
    QImage m_lastShot;
    int m_shotTries = 0;
    int m_fitTries = 0;
    // What kept a user from the step's widget, the last time it looked.
    QString m_unreachable;
    // A click is on its way: its step ends when it is made.
    bool m_clickPending = false;
    std::chrono::milliseconds m_stepTimeout;
    std::optional<QRect> m_startGeometry;
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_stepStarted;
};

} // namespace korvan::host
