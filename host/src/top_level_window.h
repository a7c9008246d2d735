#pragma once

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

namespace korvan::host {

// The host's top-level window: placed and sized in logical units scaled by its monitor's DPI, one
// child filling the client area, a title bar that follows the system's light or dark theme.
class TopLevelWindow : public QWidget
{
    Q_OBJECT
public:
    TopLevelWindow();
    ~TopLevelWindow() override;

    // Created hidden; shown later by showTopLevelWindow.
    bool createTopLevelWindow(const QString &title, QPoint origin, QSize size);
    void destroyTopLevelWindow();
    bool showTopLevelWindow();
    void attachChildContent(QWidget *child);
    void setQuitWhenClosed(bool quit) { m_quitWhenClosed = quit; }
    [[nodiscard]] QRect clientArea() const { return rect(); }

Q_SIGNALS:
    // The window became visible for the first time since it was created.
    void shown();

protected:
    virtual bool onWindowCreated() { return true; }
    virtual void onWindowDestroyed() {}

    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applySystemTheme();

    bool m_quitWhenClosed = false;
    bool m_created = false;
    QPointer<QWidget> m_child;
};

} // namespace korvan::host
