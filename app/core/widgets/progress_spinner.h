#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace korvan {

// The circular progress indicator of every screen: a turning arc that says a request is running. It turns
// only while shown, so a hidden one costs nothing.
class ProgressSpinner final : public QWidget
{
    Q_OBJECT
public:
    // Drawn in the accent colour of the theme in force where it sits, and follows that theme.
    explicit ProgressSpinner(int size, QWidget *parent = nullptr);
    // Drawn in the given colour: white on a coloured button, for one.
    ProgressSpinner(int size, QColor colour, QWidget *parent = nullptr);

    [[nodiscard]] bool isSpinning() const { return m_timer != 0; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::optional<QColor> m_colour;
    int m_angle = 0;
    int m_timer = 0;
};

// A page that shows only a spinner, centred: what a screen or a section shows while its content loads.
[[nodiscard]] QWidget *centredProgressSpinner(int size, QWidget *parent);

// A button that, while busy, is disabled and shows a spinner in place of its text.
void setButtonBusy(QAbstractButton *button, const QString &label, bool busy);

} // namespace korvan
