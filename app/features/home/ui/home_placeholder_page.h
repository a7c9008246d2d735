#pragma once

#include <QWidget>

namespace korvan {

class AppRouter;
class SessionOverview;

// Stands at "/" inside the shell until the real home screen is built: it shows who is signed in, leads
// to the master-data hub and, like the home screen, opens once the location that was asked for before
// sign-in.
class HomePlaceholderPage final : public QWidget
{
    Q_OBJECT
public:
    explicit HomePlaceholderPage(AppRouter &router, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    AppRouter &m_router;
    SessionOverview *m_overview = nullptr;
};

} // namespace korvan
