#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace korvan {

// Keeps a page's floating button at the page's bottom right corner, lifted above the window's snack bar
// while one is shown over it: the bar would otherwise hide the button for as long as it stays.
class FloatingButtonPlacement final : public QObject
{
public:
    FloatingButtonPlacement(QWidget *button, QWidget *page, int margin);

    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_button;
    QWidget *m_page;
    QPointer<QWidget> m_window;
    int m_margin;
};

} // namespace korvan
