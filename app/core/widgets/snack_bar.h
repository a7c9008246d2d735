#pragma once

#include "core/time/clock.h"

#include <QColor>
#include <QLabel>
#include <QString>

#include <chrono>

namespace korvan {

// A short message at the bottom of the window that goes away by itself; a new one replaces the
// one shown.
class SnackBar final : public QLabel
{
    Q_OBJECT
public:
    static SnackBar *show(QWidget *context, const QString &text, const QColor &background,
                          std::chrono::milliseconds duration = std::chrono::seconds(4),
                          const std::shared_ptr<Clock> &clock = Clock::system());

    // The bar shown in the window of the widget, if any.
    [[nodiscard]] static SnackBar *current(const QWidget *context);

private:
    SnackBar(QWidget *window, const QString &text, const QColor &background);
    void place();
    void dismiss();
    bool eventFilter(QObject *watched, QEvent *event) override;
};

inline const QColor kSnackRed = QColor(0xFFFF5252);
inline const QColor kSnackBlue = QColor(0xFF448AFF);
inline const QColor kSnackGreen = QColor(0xFF4CAF50);

} // namespace korvan
