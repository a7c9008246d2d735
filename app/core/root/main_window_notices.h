#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

namespace korvan {

// Tells the user what a unit of work came to after the page that started it closed: in a snack bar on the
// program's main window, whether the program is in front or not (a line of the log before the window exists).
class MainWindowNotices final : public QObject
{
    Q_OBJECT
public:
    // The root of the program's screens; its window is the main window at the moment a notice is told.
    void showIn(QWidget *root) { m_root = root; }

    void tell(const QString &text, const QColor &background,
              std::chrono::milliseconds duration = std::chrono::seconds(4)) const;

private:
    QPointer<QWidget> m_root;
};

} // namespace korvan
