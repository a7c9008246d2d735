#pragma once

#include <QColor>
#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;

namespace korvan {

// How many units a line is worth: minus (only above 1), the value, plus (no upper limit). It shows the value
// it is given and reports each step; the host sets the new value back.
class QuantityStepper final : public QFrame
{
    Q_OBJECT
public:
    QuantityStepper(int value, const QColor &colour, std::function<void(int)> onChanged, bool compact,
                    QWidget *parent = nullptr);

    void setValue(int value);
    [[nodiscard]] int value() const { return m_value; }
    [[nodiscard]] QToolButton *minusButton() const { return m_minus; }
    [[nodiscard]] QToolButton *plusButton() const { return m_plus; }

private:
    int m_value;
    std::function<void(int)> m_onChanged;
    QToolButton *m_minus = nullptr;
    QToolButton *m_plus = nullptr;
    QLabel *m_label = nullptr;
};

} // namespace korvan
