#pragma once

#include <QColor>
#include <QWidget>

class QAbstractButton;

namespace korvan {

// A small turning arc that says a request is running.
class BusyIndicator final : public QWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(int size, QColor colour, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_colour;
    int m_angle = 0;
    int m_timer = 0;
};

// A page that shows only the indicator, in the primary colour, centred: what a screen or a section
// shows while its content is loading.
[[nodiscard]] QWidget *centredBusyIndicator(int size, QWidget *parent);

// A button that, while busy, is disabled and shows the indicator in place of its text.
void setButtonBusy(QAbstractButton *button, const QString &label, bool busy);

} // namespace korvan
