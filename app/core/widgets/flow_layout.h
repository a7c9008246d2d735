#pragma once

#include <QLayout>
#include <QList>

namespace korvan {

// Lays its items out left to right and wraps onto as many lines as the width needs (rows of chips), each
// line at the left or centred.
class FlowLayout final : public QLayout
{
public:
    enum class Lines { fromLeft, centred };

    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8, Lines lines = Lines::fromLeft);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items (or only measures when asked not to) and answers the height they take.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
    int m_gap;
    Lines m_lines;
};

} // namespace korvan
