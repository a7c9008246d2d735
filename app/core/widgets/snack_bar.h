#pragma once

#include "core/time/clock.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/plain_label.h"

#include <QColor>
#include <QString>

#include <chrono>
#include <optional>

namespace korvan {

// What a bar may show before its text, in the text's colour: an icon of the set, or a spinner while the
// work it announces runs.
struct SnackBarLead
{
    std::optional<KorvanIcon> icon;
    bool spinner = false;

    [[nodiscard]] bool isEmpty() const { return !icon && !spinner; }
};

// A short message at the bottom of the window that goes away by itself; a new one replaces the
// one shown. The window's word on itself (the program staying open) goes at the top, in a bar of its own, so that
// what a page told at the bottom stays in sight beside it. Each stays its whole time from when it shows: a window not
// shown yet takes none of the time it is read in.
class SnackBar final : public PlainLabel
{
    Q_OBJECT
public:
    enum class Edge { bottom, top };

    static SnackBar *show(QWidget *context, const QString &text, const QColor &background,
                          std::chrono::milliseconds duration = std::chrono::seconds(4),
                          const std::shared_ptr<Clock> &clock = Clock::system());
    static SnackBar *show(QWidget *context, const QString &text, const QColor &background, const SnackBarLead &lead,
                          std::chrono::milliseconds duration = std::chrono::seconds(4),
                          const std::shared_ptr<Clock> &clock = Clock::system());

    // The window's own bar, over the page's title row: it takes none of the clicks meant for what it covers.
    static SnackBar *showOnTop(QWidget *context, const QString &text, const QColor &background,
                               std::chrono::milliseconds duration, const std::shared_ptr<Clock> &clock);

    // The bar shown at that edge of the window of the widget, if any.
    [[nodiscard]] static SnackBar *current(const QWidget *context, Edge edge = Edge::bottom);

    // The icon or spinner before the text; none on a bar of text alone.
    [[nodiscard]] QWidget *lead() const { return m_lead; }

    // Goes before its time, what it said no longer holding.
    void dismiss();

private:
    SnackBar(QWidget *window, const QString &text, const QColor &background, const SnackBarLead &lead, Edge edge);
    static SnackBar *open(QWidget *context, const QString &text, const QColor &background, const SnackBarLead &lead,
                          Edge edge, std::chrono::milliseconds duration, const std::shared_ptr<Clock> &clock);
    void place();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    [[nodiscard]] int neededHeight(int width) const;

    QWidget *m_lead = nullptr;
    int m_textLeft = 0;
    Edge m_edge = Edge::bottom;
    // The clock its time is counted on, until it first shows; then its time runs.
    std::shared_ptr<Clock> m_clock;
    std::chrono::milliseconds m_duration{0};
};

inline const QColor kSnackRed = QColor(0xFFFF5252);
inline const QColor kSnackBlue = QColor(0xFF448AFF);
inline const QColor kSnackGreen = QColor(0xFF4CAF50);
inline const QColor kSnackOrange = QColor(0xFFFF9800);

} // namespace korvan
