/*
 * Reads the words a widget tree paints by rendering each visible widget into a device that keeps
 * text runs and drops all other drawing. Runs are joined into lines and lines into one text per
 * widget; tool tips are brought up with a help event and read the same way. Separately, a watching
 * thread ends the process when the event loop falls silent or memory grows too far. That thread
 * touches no widget: it reads the time of the last beat, and shares the step's name and the stop
 * flag under a mutex.
 */
#include "drawn_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGraphicsEffect>
#include <QHelpEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace korvan::testing {

namespace {

using namespace Qt::Literals::StringLiterals;

// Keeps the text of each run drawn and where its baseline starts; draws nothing.
class TextKeeper final : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from emulating a missing one, which could turn text
    // into paths or images that are dropped here.
    TextKeeper() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &changed) override
    {
        // Text positions come in the painter's current coordinates; without the transform,
        // baselines drawn under different translations could not be compared.
        if (changed.state() & QPaintEngine::DirtyTransform)
            m_transform = changed.transform();
    }
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        m_runs.push_back({m_transform.map(at), item.text()});
    }
    [[nodiscard]] Type type() const override { return QPaintEngine::User; }

    struct Run
    {
        QPointF at;
        QString text;
    };
    std::vector<Run> m_runs;

private:
    QTransform m_transform;
};

class TextDevice final : public QPaintDevice
{
public:
    explicit TextDevice(QSize size) : m_size(size) {}

    [[nodiscard]] QPaintEngine *paintEngine() const override { return &m_engine; }
    [[nodiscard]] const std::vector<TextKeeper::Run> &runs() const { return m_engine.m_runs; }

protected:
    [[nodiscard]] int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // Millimetres at the 96 dpi reported below: 960 pixels are 254 mm.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // Mutable because paintEngine() is const, yet hands out an engine that drawing changes.
    mutable TextKeeper m_engine;
    QSize m_size;
};

// The widget's own painting (its children left out), one line per baseline: runs drawn one after another on the
// same baseline are one line (a bold word inside a sentence, the letter a shortcut underlines).
void addLines(QWidget &widget, std::vector<DrawnLine> &lines)
{
    TextDevice device(widget.size().expandedTo(QSize(1, 1)));
    // A widget under an effect (a chip's shadow) is drawn into a picture first: its words are read without it.
    QGraphicsEffect *effect = widget.graphicsEffect();
    const bool affected = effect && effect->isEnabled();
    if (affected)
        effect->setEnabled(false);
    // Empty flags leave out DrawChildren; drawnLines visits the children itself, so their words
    // are not read twice.
    widget.render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    if (affected)
        effect->setEnabled(true);
    const auto &runs = device.runs();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Baselines less than half a pixel apart count as one, provided the run does not start
        // left of the one before. Runs at (10, 20) and (40, 20) join, with no space added; a
        // following run at (10, 20) starts a new line. Columns painted left to right on one
        // baseline therefore join too.
        const bool sameLine = i > 0 && std::abs(runs[i].at.y() - runs[i - 1].at.y()) < 0.5 &&
                              runs[i].at.x() >= runs[i - 1].at.x() && !lines.empty() && lines.back().widget == &widget;
        if (sameLine)
            lines.back().text += runs[i].text;
        else
            lines.push_back({&widget, runs[i].text, runs[i].at.toPoint()});
    }
}

// Qt shows a tip in a top-level label of its own, recognised here by its object name.
[[nodiscard]] QWidget *shownTip()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == u"qtooltip_label"_s && top->isVisible())
            return top;
    return nullptr;
}

// The tip a help event at the point of the widget brings up; none when none comes up.
std::optional<ShownTip> tipAt(QWidget &widget, QPoint at)
{
    QToolTip::hideText();
    QHelpEvent event(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QCoreApplication::sendEvent(&widget, &event);
    QWidget *tip = shownTip();
    if (!tip)
        return std::nullopt;
    std::vector<DrawnLine> lines;
    addLines(*tip, lines);
    QStringList words;
    for (const DrawnLine &line : lines)
        words.append(line.text);
    // The source is the text as given to QToolTip, markup included; the drawn words are what the
    // label painted, its lines joined by spaces.
    ShownTip shown{.source = QToolTip::text(), .drawn = words.join(u' ')};
    QToolTip::hideText();
    return shown;
}

// The program's resident memory, from the kernel's account of it.
qint64 residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field counts resident pages: 5000 pages of 4096 bytes make 20480000 bytes. An
    // unreadable account gives 0.
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() > 1 ? pages[1].toLongLong() * qint64(sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace

std::vector<DrawnLine> drawnLines(QWidget &root)
{
    std::vector<DrawnLine> lines;
    // findChildren goes down through all levels but leaves out the root, which is put in front.
    QList<QWidget *> widgets = root.findChildren<QWidget *>();
    widgets.prepend(&root);
    for (QWidget *widget : widgets)
        if (widget->isVisible())
            addLines(*widget, lines);
    return lines;
}

QStringList drawnTexts(QWidget &root)
{
    QStringList texts;
    const std::vector<DrawnLine> lines = drawnLines(root);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The lines of a widget lie next to each other, so comparing with the previous one is
        // enough to group them.
        if (i > 0 && lines[i].widget == lines[i - 1].widget)
            texts.back() += u'\n' + lines[i].text;
        else
            texts.append(lines[i].text);
    }
    return texts;
}

std::vector<ShownTip> drawnToolTips(QWidget &root)
{
    // Closer than the smallest part a delegate gives a tip of its own (a title, an address).
    constexpr int kStep = 8;
    std::vector<ShownTip> tips;
    // Neighbouring points mostly bring up the same tip, so each source text is kept once, even
    // when two widgets share it.
    const auto keep = [&tips](const std::optional<ShownTip> &tip) {
        if (tip &&
            std::none_of(tips.begin(), tips.end(), [&](const ShownTip &kept) { return kept.source == tip->source; }))
            tips.push_back(*tip);
    };
    QList<QWidget *> widgets = root.findChildren<QWidget *>();
    widgets.prepend(&root);
    for (QWidget *widget : widgets) {
        if (!widget->isVisible())
            continue;
        if (!widget->toolTip().isEmpty())
            keep(tipAt(*widget, widget->rect().center()));
        auto *view = qobject_cast<QAbstractItemView *>(widget);
        if (!view || !view->model())
            continue;
        QWidget *viewport = view->viewport();
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            // Only the first column of top-level rows is probed. A row scrolled out of view gives
            // an empty rectangle, whose bottom lies above its top, so the loops skip it.
            const QRect area = view->visualRect(view->model()->index(row, 0)).intersected(viewport->rect());
            for (int y = area.top(); y <= area.bottom(); y += kStep)
                for (int x = area.left(); x <= area.right(); x += kStep)
                    keep(tipAt(*viewport, QPoint(x, y)));
        }
    }
    return tips;
}

AnswerWatch::AnswerWatch(std::chrono::seconds bound, qint64 growthBytes)
    : m_bound(bound),
      m_growthBytes(growthBytes),
      m_startBytes(residentBytes()),
      m_beat(std::make_unique<QTimer>()),
      m_answered(std::chrono::steady_clock::now().time_since_epoch().count())
{
    m_beat->setInterval(50);
    // The beat comes only while the event loop of the constructing thread turns; a blocked loop
    // leaves the old time standing, and its age is the silence measured.
    QObject::connect(m_beat.get(), &QTimer::timeout, m_beat.get(),
                     [this] { m_answered = std::chrono::steady_clock::now().time_since_epoch().count(); });
    m_beat->start();
    // Started last, when the start time and memory that watch() compares with are already set.
    m_thread = std::thread([this] { watch(); });
}

AnswerWatch::~AnswerWatch()
{
    {
        // Set under the lock, so the thread cannot miss the notification between testing the flag
        // and going to sleep. The join then keeps the members alive until the thread is done with
        // them.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stop.notify_all();
    m_thread.join();
}

void AnswerWatch::step(const QString &what)
{
    const std::lock_guard lock(m_mutex);
    m_what = what.toStdString();
}

void AnswerWatch::watch()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_mutex);
    // Wakes every 100 ms to check, and at once when stopping. The lock is released only while
    // waiting, so step() cannot change the name while it is printed.
    while (!m_stop.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_stopping; })) {
        const auto silent = Clock::now() - Clock::time_point(Clock::duration(m_answered.load()));
        const qint64 growth = residentBytes() - m_startBytes;
        // Either limit is enough to fail: with a bound of 10 s, a last beat 10.2 s ago ends the
        // run even if memory has not grown.
        if (silent < m_bound && growth < m_growthBytes)
            continue;
        std::fprintf(stderr, "FAILED: the window stopped answering (silent %lld ms, memory up %lld MB) at: %s\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(silent).count()),
                     static_cast<long long>(growth >> 20), m_what.c_str());
        std::fflush(stderr);
        // Ends the process without running destructors or exit handlers, which could wait on the
        // stuck thread; the message is flushed beforehand for the same reason.
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace korvan::testing
