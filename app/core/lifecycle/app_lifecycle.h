#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace korvan {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// The program's pause and resume, read from its main window: minimised is paused, hidden is hidden, and
// coming back from either is resumed. Focus moving to another program changes nothing: the window is
// still in front of the user. Screens that stop work in the background (the update overlay, editors,
// notes, home) listen to the one instance in the registry.
class AppLifecycle final : public QObject
{
    Q_OBJECT
public:
    explicit AppLifecycle(QObject *parent = nullptr);

    // Follows this window from now on (the main window, set once it exists); a later call replaces it.
    void watch(QWidget *window);
    [[nodiscard]] AppLifecycleState state() const { return m_state; }
    // Whether work meant for the foreground may run.
    [[nodiscard]] bool isInForeground() const { return m_state == AppLifecycleState::resumed; }

Q_SIGNALS:
    void stateChanged(korvan::AppLifecycleState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moveTo(AppLifecycleState state);
    void follow();

    QPointer<QWidget> m_window;
    QMetaObject::Connection m_windowGone;
    AppLifecycleState m_state = AppLifecycleState::resumed;
};

} // namespace korvan
