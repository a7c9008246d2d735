// What the program asks the backend for as a signed-in user starts it and its home page settles, counted by a
// relay in front of the local stack.

#include "loopback_proxy.h"
#include "saved_session_start.h"

#include <QElapsedTimer>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

class HomeRequests : public SavedSessionStart
{
protected:
    QString backendUrl() override
    {
        m_relay = std::make_unique<testing::LoopbackProxy>(m_stack.baseUrl());
        return m_relay->url().toString();
    }

    // Lets the home page settle: waits until the relay has seen no request for a while.
    void settle() const
    {
        qsizetype seen = -1;
        QElapsedTimer quiet;
        testing::waitUntil(
            [&] {
                if (m_relay->requestCount() != seen) {
                    seen = m_relay->requestCount();
                    quiet.start();
                }
                return quiet.elapsed() >= 2000;
            },
            30s);
    }

    std::unique_ptr<testing::LoopbackProxy> m_relay;
};

// Every read of the start, from the session load to the dashboard's cards, goes out once, but for a stream's
// first delivery: the holders that need the same answer at the same time share one request. The session load
// asks the authentication service nothing.
TEST_F(HomeRequests, TheSettledHomeAsksNothingTwice)
{
    ASSERT_TRUE(startOnTheHome());
    settle();

    QMap<QString, int> times;
    for (const QString &request : m_relay->requests())
        ++times[request];
    // The update check and the cards that follow a table's stream (the store's tickets, the member's tasks, the
    // notes the member may see) read at start and again at the first delivery of that stream, which may come
    // after the stream's channel has joined: a read sent after news from the realtime channels goes out afresh,
    // so that second read may repeat the first.
    const std::vector<std::pair<QString, QString>> readAgainOnFirstDelivery{
        {u"GET /rest/v1/app_config?select=platform,"_s, QString()},
        {u"GET /rest/v1/tickets?"_s, u"&or=(store_id.eq."_s},
        {u"GET /rest/v1/tasks?"_s, u"&assigned_to_ids=cs."_s},
        {u"GET /rest/v1/notes?"_s, u"&or=(created_by.eq."_s}};
    const auto mayRepeat = [&readAgainOnFirstDelivery](const QString &request) {
        return std::any_of(readAgainOnFirstDelivery.cbegin(), readAgainOnFirstDelivery.cend(), [&](const auto &read) {
            return request.startsWith(read.first) && request.contains(read.second);
        });
    };
    QStringList repeated;
    for (auto it = times.cbegin(); it != times.cend(); ++it) {
        const int allowed = mayRepeat(it.key()) ? 2 : 1;
        if (it.value() > allowed && it.key().startsWith(u"GET "_s))
            repeated << u"%1x %2"_s.arg(it.value()).arg(it.key());
    }
    // The saved session is vouched for by the staff read itself.
    EXPECT_FALSE(times.contains(u"GET /auth/v1/user"_s));
    EXPECT_TRUE(repeated.isEmpty()) << repeated.join(u'\n').toStdString() << "\nof all:\n"
                                    << m_relay->requests().join(u'\n').toStdString();
}

} // namespace
} // namespace korvan
