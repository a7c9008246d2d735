#pragma once

#include "stack_facts.h"

#include <supabase/client.h>

#include <QUrl>

#include <memory>

namespace korvan::testing {

// A client of the backend library, initialised and signed in with the e-mail and password: at the stack
// itself, or at `through` (a relay in front of it), with the given options.
[[nodiscard]] std::shared_ptr<supabase::Client> signedInClient(const StackFacts &stack, const QString &email,
                                                               const QString &password, const QUrl &through = {},
                                                               const supabase::ClientOptions &options = {});

// Signs the user in on a client already in use, signing out whoever was signed in on it: a second sign-in
// in the same run, as the program does it.
void signInAgain(supabase::Client &client, const QString &email, const QString &password);

// Whether every channel of the client has joined. A stream's first listing races its channel's join, and a change
// made before the join is only seen at the next listing: a test that makes one waits for the join first.
[[nodiscard]] bool allChannelsJoined(supabase::Client &client);

} // namespace korvan::testing
