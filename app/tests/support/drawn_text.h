#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QTimer;
class QWidget;

namespace korvan::testing {

// A line of text as a widget drew it, where it drew it (in the widget's own coordinates).
struct DrawnLine
{
    QWidget *widget = nullptr;
    QString text;
    QPoint at;
};

// The lines every visible widget under the root draws, as the user reads them: each widget is painted on its own
// into a device that keeps the words it is given, the runs of one line joined. A label read as markup gives its
// markup's text, not its source ("<b>x</b>" gives "x"); a button gives its text without the '&' of its shortcut.
// Item views give what their delegates paint.
[[nodiscard]] std::vector<DrawnLine> drawnLines(QWidget &root);

// What each visible widget under the root draws, its lines one under the other.
[[nodiscard]] QStringList drawnTexts(QWidget &root);

// A tooltip as the program gave it and as it was drawn.
struct ShownTip
{
    QString source;
    QString drawn;
};

// The tooltips under the root as they show: each visible widget's own, and those of each item view's visible rows,
// asked for at points across the rows as a pointer resting there would.
[[nodiscard]] std::vector<ShownTip> drawnToolTips(QWidget &root);

// Ends the program when its window stops answering: a screen that never comes back to its event loop (a label
// reading a device for ever) would otherwise keep a test waiting as long, its memory growing by the second. The
// window answers while a timer of its event loop (or of a dialog's loop inside it) keeps firing; the program is
// ended as well when its memory grows past the given growth, before the machine runs short. The step under way is
// named in the message.
class AnswerWatch final
{
public:
    AnswerWatch(std::chrono::seconds bound, qint64 growthBytes);
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch &) = delete;
    AnswerWatch &operator=(const AnswerWatch &) = delete;

    void step(const QString &what);

private:
    void watch();

    const std::chrono::seconds m_bound;
    const qint64 m_growthBytes;
    const qint64 m_startBytes;
    std::unique_ptr<QTimer> m_beat;
    std::atomic<std::chrono::steady_clock::rep> m_answered;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    std::string m_what;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace korvan::testing
