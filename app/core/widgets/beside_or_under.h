#pragma once

#include <QWidget>

class QHBoxLayout;

namespace korvan {

// A lead and a trail on one line, the trail at the line's right end, while the width holds both; narrower, the
// trail goes under the lead, indented. A row of a narrow card keeps each part whole and in view instead of
// pushing the trail past the edge or over the lead (a category and its quota boxes, a count and its rate).
class BesideOrUnder final : public QWidget
{
    Q_OBJECT
public:
    // The trail at its own width at the line's end, or taking every width the lead leaves (a drop-down).
    enum class Trail { natural, stretched };

    // The row takes both widgets over; `leadLeast` is the width the lead needs beside the trail (its preferred
    // width when 0), `indent` how far from the left the trail starts under it.
    BesideOrUnder(QWidget *lead, QWidget *trail, int leadLeast = 0, int indent = 0, Trail shape = Trail::natural,
                  QWidget *parent = nullptr);

    [[nodiscard]] bool isStacked() const { return m_stacked; }
    // For a row given the width it asks for (beside other content, without stretch): it asks for the width of
    // lying beside instead of that of the shape it has, which would keep a stacked row stacked for ever.
    void askForBeside() { m_asksForBeside = true; }
    [[nodiscard]] QSize sizeHint() const override;
    // What the row needs stacked, its narrowest shape.
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Beside or under for the width; re-laid only when that changes.
    void arrange(int width);
    void arrangeLater();
    [[nodiscard]] int besideWidth() const;

    QWidget *m_lead;
    QWidget *m_trail;
    int m_leadLeast;
    int m_indent;
    int m_trailStretch;
    QHBoxLayout *m_line = nullptr;
    QHBoxLayout *m_under = nullptr;
    bool m_stacked = false;
    bool m_arrangePending = false;
    bool m_asksForBeside = false;
};

} // namespace korvan
