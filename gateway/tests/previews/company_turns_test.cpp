// Work of several companies on two threads: a company whose work waits takes the first thread to come free, however
// long another's backlog, and the companies with work waiting take turns, one that has had none first.

#include "previews/company_turns.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>

using korvan::gateway::previews::CompanyTurns;

namespace {

// Pieces of work that note when they start and then hold their thread until let go.
class HeldWork final
{
public:
    [[nodiscard]] std::function<void()> piece(const QString &name)
    {
        QSemaphore *gate = m_gates.emplace(name, std::make_unique<QSemaphore>()).first->second.get();
        return [this, name, gate] {
            {
                const std::lock_guard lock(m_mutex);
                m_started.append(name);
            }
            gate->acquire();
        };
    }

    void letGo(const QString &name) { m_gates.at(name)->release(); }

    void letAllGo()
    {
        for (auto &[name, gate] : m_gates)
            gate->release();
    }

    // The pieces started so far, once there are `count` of them or after 10 s.
    [[nodiscard]] QStringList startedOnceThereAre(qsizetype count) const
    {
        const QDeadlineTimer deadline(10000);
        while (started().size() < count && !deadline.hasExpired())
            QThread::msleep(5);
        return started();
    }

private:
    [[nodiscard]] QStringList started() const
    {
        const std::lock_guard lock(m_mutex);
        return m_started;
    }

    mutable std::mutex m_mutex;
    QStringList m_started;
    std::map<QString, std::unique_ptr<QSemaphore>> m_gates;
};

TEST(CompanyTurns, ACompanyWaitsForOnePieceOfAnothersWorkAtMost)
{
    HeldWork work;
    {
        CompanyTurns turns(2);
        for (const char *name : {"b1", "b2", "b3", "b4"})
            turns.start(QStringLiteral("b"), work.piece(QString::fromLatin1(name)));
        QStringList both = work.startedOnceThereAre(2);
        both.sort();
        EXPECT_EQ(both, QStringList({"b1", "b2"})) << "a company alone takes both threads";
        turns.start(QStringLiteral("a"), work.piece(QStringLiteral("a1")));
        turns.start(QStringLiteral("a"), work.piece(QStringLiteral("a2")));
        turns.start(QStringLiteral("c"), work.piece(QStringLiteral("c1")));

        // Each piece let go frees a thread; what it takes next shows whose turn it was.
        const std::pair<const char *, QStringList> steps[] = {
            {"b1", {"a1"}},
            {"b2", {"a1", "c1"}},
            {"a1", {"a1", "c1", "b3"}},
            {"c1", {"a1", "c1", "b3", "a2"}},
            {"b3", {"a1", "c1", "b3", "a2", "b4"}},
        };
        for (const auto &[letGo, startedSince] : steps) {
            work.letGo(QString::fromLatin1(letGo));
            EXPECT_EQ(work.startedOnceThereAre(2 + startedSince.size()).sliced(2), startedSince) << "after " << letGo;
        }
        work.letAllGo();
    }
}

} // namespace
