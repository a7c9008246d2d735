#pragma once

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace korvan {

// A test-only driver of the running program, switched on by KORVAN_E2E_SCRIPT naming a JSON file
// of steps, run in order against widgets found by object name:
//   {"waitFor": "name"}                 wait until the widget is visible
//   {"waitGone": "name"}                wait until no such widget is visible
//   {"waitProperty": "name", "property": "p", "value": v}   wait until the widget's property has the value
//   {"set": "name", "text": "..."}      type into a text field
//   {"click": "name"}                   press a button
//   {"waitRoute": "/path"}              wait until the router shows the path
//   {"screenshot": "file.png"}          save the window
//   {"quit": true}                      end the program
// Each wait gives up after 30 seconds; the program then ends with status 2 and says which step failed.
class UiScriptRunner final : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kEnvironmentVariable = "KORVAN_E2E_SCRIPT";
    static constexpr auto kStepTimeout = std::chrono::seconds(30);

    // Starts the script named by the environment, if any, on the window that holds the view.
    static void startFromEnvironment(QWidget *view);

    UiScriptRunner(QJsonArray steps, QWidget *view, QObject *parent = nullptr);

private:
    void tick();
    // True when the step is done, false to try again on the next tick.
    bool runStep(const QJsonObject &step);
    void fail(const QString &why);
    [[nodiscard]] QWidget *find(const QString &name) const;

    QJsonArray m_steps;
    QPointer<QWidget> m_view;
    int m_next = 0;
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_stepStarted;
};

} // namespace korvan
