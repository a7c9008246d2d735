#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace korvan {

// Keeps a page's floating button at the page's bottom right corner, lifted above the window's snack bar
// while one is shown over it: the bar would otherwise hide the button for as long as it stays.
// The button stays above the page's content whatever that content does later: a widget that becomes the
// page's child, or one of them raised (as a stacked layout raises the page it turns to), would otherwise
// take the button's clicks wherever its background lets the button show through.
class FloatingButtonPlacement final : public QObject
{
public:
    FloatingButtonPlacement(QWidget *button, QWidget *page, int margin);

    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followContent(QObject *child);
    void keepOnTop();

    QPointer<QWidget> m_button;
    QWidget *m_page;
    QPointer<QWidget> m_window;
    int m_margin;
};

} // namespace korvan
