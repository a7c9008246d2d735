/*
 * Declares the sign-in and sign-up widget, which shares ownership of its cubit, draws itself from
 * the cubit's state and passes the user's actions back to it.
 */
#pragma once

#include "features/auth/blocs/auth_state.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace korvan {

class AuthCubit;
class KorvanTextField;

// The sign-in and sign-up screen at /login.
class AuthScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit AuthScreen(std::shared_ptr<AuthCubit> cubit, QWidget *parent = nullptr);

    [[nodiscard]] KorvanTextField *emailField() const { return m_email; }
    [[nodiscard]] KorvanTextField *passwordField() const { return m_password; }

private:
    void buildLayout();
    void render();
    void onStateChanged();
    void submit();
    void requestReset();

    std::shared_ptr<AuthCubit> m_cubit;
    // The state as last rendered, kept to tell a new message from one already announced. It must
    // stay below m_cubit, from which the constructor initialises it.
    AuthState m_shown;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    KorvanTextField *m_email = nullptr;
    KorvanTextField *m_password = nullptr;
    QPushButton *m_forgotTop = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_toggle = nullptr;
    QLabel *m_toggleLabel = nullptr;
    QPushButton *m_forgotBottom = nullptr;
};

} // namespace korvan
