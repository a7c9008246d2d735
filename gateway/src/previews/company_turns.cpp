/*
 * Shares a small thread pool between companies by keeping the backlog here and giving the pool no
 * more jobs than it has threads. Both new work and finished work lead to the same hand-out step,
 * which picks a company, moves it to the back and starts its oldest job. One mutex guards the
 * companies and the running count; the jobs themselves run without it.
 */
#include "previews/company_turns.h"

#include <algorithm>

namespace korvan::gateway::previews {

CompanyTurns::CompanyTurns(int threads)
{
    m_threads.setMaxThreadCount(threads);
}

CompanyTurns::~CompanyTurns()
{
    {
        const std::lock_guard lock(m_mutex);
        for (Company &company : m_turns)
            company.waiting.clear();
    }
    // Waited for without the mutex: a job that ends takes it in finished(), and holding it here
    // would deadlock.
    m_threads.waitForDone();
}

void CompanyTurns::start(const QString &company, std::function<void()> work)
{
    const std::lock_guard lock(m_mutex);
    auto found = std::find_if(m_turns.begin(), m_turns.end(), [&](const Company &c) { return c.key == company; });
    if (found == m_turns.end()) {
        // A newcomer goes ahead of the companies already served but behind earlier newcomers.
        const auto served = std::find_if(m_turns.begin(), m_turns.end(), [](const Company &c) { return c.hadTurn; });
        found = m_turns.insert(served, Company{.key = company});
    }
    found->waiting.push_back(std::move(work));
    startWaiting();
}

void CompanyTurns::startWaiting()
{
    while (m_running < m_threads.maxThreadCount()) {
        auto next = m_turns.end();
        for (auto it = m_turns.begin(); it != m_turns.end(); ++it) {
            // The strict comparison leaves a tie to the earlier company: with A, B and C running
            // 1, 0 and 0, B is picked.
            if (!it->waiting.empty() && (next == m_turns.end() || it->running < next->running))
                next = it;
        }
        if (next == m_turns.end())
            return;
        std::function<void()> work = std::move(next->waiting.front());
        next->waiting.pop_front();
        ++next->running;
        next->hadTurn = true;
        ++m_running;
        // Copied before the rotation, after which the iterator points at another company.
        const QString key = next->key;
        // Its turn has come: it goes last.
        std::rotate(next, next + 1, m_turns.end());
        m_threads.start([this, key, work = std::move(work)] {
            work();
            finished(key);
        });
    }
}

void CompanyTurns::finished(const QString &company)
{
    const std::lock_guard lock(m_mutex);
    --m_running;
    const auto found = std::find_if(m_turns.begin(), m_turns.end(), [&](const Company &c) { return c.key == company; });
    // A company with nothing left is forgotten, so its next work counts as a newcomer's.
    if (found != m_turns.end() && --found->running == 0 && found->waiting.empty())
        m_turns.erase(found);
    startWaiting();
}

} // namespace korvan::gateway::previews
