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
    // How far the button stands from the page's bottom and right edges: the standard margin, or the wide one of a page
    // that sets its button further in.
    static constexpr int kStandardMargin = 16;
    static constexpr int kWideMargin = 24;

    // Keeps the button in place over the page for as long as the page lives: the page owns what keeps it there.
    static void keepOnTop(QWidget *button, QWidget *page, int margin = kStandardMargin);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FloatingButtonPlacement(QWidget *button, QWidget *page, int margin);

    void place();
    void followContent(QObject *child);
    void raiseButton();

    QPointer<QWidget> m_button;
    QWidget *m_page;
    QPointer<QWidget> m_window;
    int m_margin;
};

} // namespace korvan
