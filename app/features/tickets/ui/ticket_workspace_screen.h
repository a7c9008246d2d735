#pragma once

#include "features/tickets/blocs/ticket_work_session.h"

#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvan {

// "Banco di Lavoro": the device in the works, its unlock codes, the reported defect, an empty parts and
// labour section, and the two ways off the bench. Each waits for the form's holder to store the ticket:
// a failure keeps the bench open with the red snack bar; a stored pause goes back to the form, a stored
// completion reloads the ticket list and goes to the dashboard.
class TicketWorkspaceScreen final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> paused;
        std::function<void()> completed;
    };

    TicketWorkspaceScreen(TicketWorkSession session, Actions actions, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *pauseButton() const { return m_pause; }
    [[nodiscard]] QPushButton *completeButton() const { return m_complete; }
    [[nodiscard]] QLabel *modelLabel() const { return m_model; }
    // The captions of the unlock code boxes shown.
    [[nodiscard]] QStringList codeCaptions() const;
    [[nodiscard]] bool isWaiting() const { return m_waiting; }

    QCoro::Task<> pauseWork();
    QCoro::Task<> completeWork();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    // Both buttons are held off while one of the session's steps is under way.
    void startWaiting();
    // The step's failure shows in red; without one, done follows.
    void finishWaiting(const std::optional<QString> &failure, const std::function<void()> &done);

    TicketWorkSession m_session;
    Actions m_actions;
    QLabel *m_model = nullptr;
    QWidget *m_codes = nullptr;
    // Side by side on a wide bench, one under the other on a narrow one.
    QList<QBoxLayout *> m_rows;
    QLabel *m_request = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_complete = nullptr;
    bool m_waiting = false;
};

// The page of a bench opened without the form's holder (a link, a reload).
[[nodiscard]] QWidget *expiredWorkSessionPage(std::function<void()> backToList, QWidget *parent);

} // namespace korvan
