#pragma once

#include <QWidget>

#include <initializer_list>
#include <utility>

class QBoxLayout;

namespace korvan {

// Fields side by side, sharing the width in the proportions given, while the row is at least `besideFrom`
// wide; narrower, each field takes a line of its own at the row's whole width. On a phone-wide window a row of
// three codes then shows every value whole instead of three boxes each cut short.
class StackingRow final : public QWidget
{
    Q_OBJECT
public:
    explicit StackingRow(int besideFrom, QWidget *parent = nullptr);

    // Where the fields go, in their order.
    [[nodiscard]] QBoxLayout *line() const { return m_line; }
    // Each field's part of the width side by side, for fields already in the line.
    void setShares(std::initializer_list<std::pair<QWidget *, int>> shares);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_besideFrom;
    QBoxLayout *m_line;
};

} // namespace korvan
