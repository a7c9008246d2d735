#pragma once

#include "core/time/clock.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace korvan {

class SessionCubit;
class SnackBar;
class UnitsInFlight;

// The main window's close (its ✕, or the program asked to quit through it) and the sign-out: the program ends, or
// signs out, only once every page with edits not yet written was asked about them as its back button asks
// (core/lifecycle/asks_before_leaving.h), and all the work on its way (core/lifecycle/units_in_flight.h) has ended.
// While it runs, the window says that it is saving; when it has not ended after a while, the user is asked whether
// to close, or sign out, all the same, and asked again after as long. A unit that ends in failure meanwhile ends
// the close, or the sign-out: the program stays as it was, its page telling the failure and holding its edits,
// the window saying on its own why it stays (the page that failed may be gone, or may say that its record is saved
// over a write of it that was let fail), and the user decides again.
class ProgramCloser final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPatience{20};

    // Guards the close of the root's window, whichever window holds the root when it closes.
    ProgramCloser(QWidget *root, std::shared_ptr<UnitsInFlight> units, std::shared_ptr<Clock> clock = Clock::system(),
                  QObject *parent = nullptr);
    ~ProgramCloser() override;

    // The session's sign-out waits as the close does, for as long as this closer is there.
    void guardSignOutOf(SessionCubit &session);

    // What the window shows while it waits for the units on their way; none while it does not wait.
    [[nodiscard]] QWidget *savingNotice() const { return m_notice; }
    // The question whether to close all the same, while it is asked.
    [[nodiscard]] QDialog *closeAnywayQuestion() const { return m_question; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Leaving { no, closing, signingOut };

    void leave(Leaving how);
    void beginClosing();
    // Asks every page holding edits not yet written; false once a user chose to stay.
    [[nodiscard]] bool askPages();
    void waitForUnits();
    [[nodiscard]] bool aUnitFailed() const;
    void unitsEnded();
    void stay();
    void stayOverAFailedSave();
    void askAgain();
    void askToCloseAnyway();
    void showNotice();
    void stopWaiting();
    void leaveNow();

    QPointer<QWidget> m_root;
    std::shared_ptr<UnitsInFlight> m_units;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<ClockTimer> m_patience;
    QPointer<QWidget> m_notice;
    // Why the window stayed, while it says so.
    QPointer<SnackBar> m_stayedNotice;
    QPointer<QDialog> m_question;
    Leaving m_leaving = Leaving::no;
    // The units of the run that had failed at the ✕ or the "Logout" itself: one more ends the close. Read there, not
    // once the close begins a turn later, so that a failure landing in that turn is not taken for an older one.
    int m_failuresBefore = 0;
    // The session's own sign-out, handed over while the sign-out waits.
    std::function<void()> m_signOut;
    bool m_closeAfterSigningOut = false;
    bool m_lettingThrough = false;
};

} // namespace korvan
