#pragma once

#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace korvan::gateway::previews {

// Work of many companies on a few threads of its own, so that no company's work waits behind another's: a free
// thread takes the oldest waiting work of the company with the least work under way, and of those of the company
// that has waited longest for its turn (one that has had none first). A company alone takes every thread; once
// another's work waits, the first thread to come free is that one's, so a company waits for one piece of work under
// way at most.
class CompanyTurns final
{
public:
    explicit CompanyTurns(int threads);
    // Drops the work not started yet and waits for that under way.
    ~CompanyTurns();
    CompanyTurns(const CompanyTurns &) = delete;
    CompanyTurns &operator=(const CompanyTurns &) = delete;

    // Runs the work on one of the threads in the company's turn.
    void start(const QString &company, std::function<void()> work);

private:
    struct Company
    {
        QString key;
        std::deque<std::function<void()>> waiting;
        int running = 0;
        bool hadTurn = false;
    };

    // Hands waiting work to the free threads; with m_mutex held.
    void startWaiting();
    void finished(const QString &company);

    QThreadPool m_threads;
    std::mutex m_mutex;
    // The companies with work waiting or under way: those that have had no turn yet, then the others by their last
    // turn, the oldest first.
    std::vector<Company> m_turns;
    int m_running = 0;
};

} // namespace korvan::gateway::previews
