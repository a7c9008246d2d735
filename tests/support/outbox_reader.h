#pragma once

#include "stack_facts.h"

#include <QString>

#include <chrono>
#include <optional>

namespace korvan::testing {

// One message the stack "sent", read back from its outbox as the stack's superuser (unix socket, peer).
struct OutboxMessage
{
    QString recipient;
    QString subject;
    QString body;
    QString actionLink; // meta.action_link of link mails
};

// How long a mail may take to reach the outbox after the answer to what sent it: a password link is written
// just after its answer.
constexpr std::chrono::seconds kMailWritten{5};

// The newest message to the address, waiting up to kMailWritten for one. Empty when there is none by then or
// the database cannot be reached as superuser.
[[nodiscard]] std::optional<OutboxMessage> lastMessageTo(const StackFacts &env, const QString &recipient);
[[nodiscard]] int messageCountTo(const StackFacts &env, const QString &recipient);
// The sign-in link (…/auth/v1/verify…) in the newest message to the address; empty when there is none.
[[nodiscard]] QString newestLinkTo(const StackFacts &env, const QString &recipient);
// Follows a mailed link one step, as a browser would, to where it leads: the program's own link.
[[nodiscard]] QString programLinkBehind(const QString &mailLink);
// Makes every link mailed to the address expire now, as a day's wait would; true when it worked.
bool expireLinksTo(const StackFacts &env, const QString &recipient);

} // namespace korvan::testing
