/*
 * Builds clients of the backend library and signs users in on them, running each asynchronous step
 * through runTask before starting the next.
 */
#include "signed_in_client.h"

#include "run_task.h"

#include <supabase/realtime.h>

#include <algorithm>

namespace korvan::testing {

std::shared_ptr<supabase::Client> signedInClient(const StackFacts &stack, const QString &email, const QString &password,
                                                 const QUrl &through, const supabase::ClientOptions &options)
{
    auto client = std::make_shared<supabase::Client>(through.isEmpty() ? stack.baseUrl() : through,
                                                     QString::fromUtf8(stack.publishableKey), options);
    runTask(client->initialize());
    (void)runTask(client->auth().signInWithPassword(email, password));
    return client;
}

void signInAgain(supabase::Client &client, const QString &email, const QString &password)
{
    // Without a session the sign-out is skipped, so this also works for the first sign-in on a
    // fresh client, as in TenantSwitchingTest::signIn.
    if (client.auth().currentSession())
        runTask(client.auth().signOut());
    (void)runTask(client.auth().signInWithPassword(email, password));
}

bool allChannelsJoined(supabase::Client &client)
{
    const QList<supabase::RealtimeChannel *> channels = client.realtime().channels();
    // std::all_of is true for an empty range, so without the first check a client that has no
    // channels yet would count as joined.
    return !channels.isEmpty() && std::all_of(channels.begin(), channels.end(), [](const auto *channel) {
        return channel->status() == supabase::ChannelStatus::subscribed;
    });
}

} // namespace korvan::testing
