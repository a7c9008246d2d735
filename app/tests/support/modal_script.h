#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

namespace korvan::testing {

// Answers the modal dialogs a flow opens, in order: each step runs on the next dialog that becomes the
// active modal one. A dialog opened by exec() blocks the flow until its step closes it.
class ModalScript final
{
public:
    explicit ModalScript(std::deque<std::function<void(QDialog &)>> steps) : m_steps(std::move(steps))
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] { step(); });
        m_poll.start();
    }

    // Steps not run yet: a flow that asked fewer questions than expected leaves some.
    [[nodiscard]] std::size_t remaining() const { return m_steps.size(); }
    [[nodiscard]] int dialogsSeen() const { return m_seen; }

private:
    void step()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog == m_last || m_steps.empty())
            return;
        m_last = dialog;
        ++m_seen;
        auto next = std::move(m_steps.front());
        m_steps.pop_front();
        next(*dialog);
    }

    std::deque<std::function<void(QDialog &)>> m_steps;
    QTimer m_poll;
    QPointer<QDialog> m_last;
    int m_seen = 0;
};

} // namespace korvan::testing
