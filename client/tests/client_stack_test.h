#pragma once

#include "stack_testing.h"
#include "supabase/client.h"
#include "tcp_relay.h"

#include <memory>

namespace supabase::test_support {

using korvan::testing::runTask;
using korvan::testing::waitUntil;

// The client's checks against the stack: clients of the library under test, and fresh signed-up users.
class ClientStackTest : public korvan::testing::StackTest
{
protected:
    [[nodiscard]] std::unique_ptr<Client> newClient(ClientOptions options = {},
                                                    std::optional<QUrl> url = std::nullopt) const;
    // Signs a fresh user up (the local stack confirms at once) and leaves the client signed in.
    Session signUpNewUser(Client &client, QString *email = nullptr) const;
    [[nodiscard]] static QString password() { return QStringLiteral("Client-test-pw-1"); }
};

} // namespace supabase::test_support
