#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace supabase { class Client; }

namespace korvan {

class KorvanTextField;

// The screen at /set-password where a user who came through an invitation or reset link chooses
// the password. It restores the signed-in session from the link's tokens when it opens.
class SetPasswordScreen final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool sessionReady READ isSessionReady)
public:
    // Hands over the link's fragment once (none when no link is waiting).
    using TakeLinkFragment = std::function<std::optional<QString>()>;
    // Leaves the screen for the home page.
    using GoHome = std::function<void()>;

    SetPasswordScreen(std::shared_ptr<supabase::Client> client, TakeLinkFragment takeFragment, GoHome goHome,
                      QWidget *parent = nullptr);

    [[nodiscard]] bool isSessionReady() const { return m_sessionReady; }
    [[nodiscard]] bool isBusy() const { return m_busy; }
    [[nodiscard]] std::optional<QString> errorText() const { return m_error; }
    [[nodiscard]] KorvanTextField *passwordField() const { return m_password; }
    [[nodiscard]] KorvanTextField *confirmField() const { return m_confirm; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLayout();
    void render();
    QCoro::Task<> restoreSession();
    QCoro::Task<> submit();

    std::shared_ptr<supabase::Client> m_client;
    TakeLinkFragment m_takeFragment;
    GoHome m_goHome;
    bool m_busy = false;
    bool m_sessionReady = false;
    std::optional<QString> m_error;
    QWidget *m_column = nullptr;
    QLabel *m_errorBox = nullptr;
    KorvanTextField *m_password = nullptr;
    KorvanTextField *m_confirm = nullptr;
    QPushButton *m_submit = nullptr;
};

} // namespace korvan
