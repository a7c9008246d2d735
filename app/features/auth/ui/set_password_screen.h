#pragma once

#include "features/auth/blocs/set_password_cubit.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace korvan {

class KorvanTextField;

// The screen at /set-password where a user who came through an invitation or reset link chooses
// the password. Its holder restores the signed-in session from the link's tokens when it opens.
class SetPasswordScreen final : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool sessionReady READ isSessionReady)
public:
    // Leaves the screen for the home page, or, when the link was of no use, for sign-in.
    using GoHome = std::function<void()>;
    using GoToSignIn = std::function<void()>;

    static inline const QString kBackToSignInLabel = QStringLiteral("Torna al login");

    SetPasswordScreen(std::shared_ptr<SetPasswordCubit> cubit, GoHome goHome, GoToSignIn goToSignIn,
                      QWidget *parent = nullptr);

    [[nodiscard]] bool isSessionReady() const { return m_cubit->state().sessionReady; }
    [[nodiscard]] KorvanTextField *passwordField() const { return m_password; }
    [[nodiscard]] KorvanTextField *confirmField() const { return m_confirm; }
    [[nodiscard]] QPushButton *backToSignInButton() const { return m_backToSignIn; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLayout();
    void render();
    void onStateChanged();
    void submit();

    std::shared_ptr<SetPasswordCubit> m_cubit;
    GoHome m_goHome;
    GoToSignIn m_goToSignIn;
    int m_passwordsSet = 0;
    QWidget *m_column = nullptr;
    QLabel *m_errorBox = nullptr;
    KorvanTextField *m_password = nullptr;
    KorvanTextField *m_confirm = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_backToSignIn = nullptr;
};

} // namespace korvan
