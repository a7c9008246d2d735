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

} // namespace korvan::testing
