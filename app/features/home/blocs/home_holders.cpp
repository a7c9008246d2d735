/*
 * Takes the ids out of the session and drives the home cards as one group. Pausing stops the
 * holders, and resuming goes through start with a fresh context, so ids that changed in the
 * background reach the cards that follow them before they start again.
 */
#include "features/home/blocs/home_holders.h"

#include "core/blocs/session/session_state.h"
#include "core/logging/log.h"

namespace korvan {

using namespace Qt::Literals::StringLiterals;

DashboardContext DashboardContext::of(const SessionState &session)
{
    // A record that is present but has no id of its own also gives an absent id.
    return {.companyId = session.company ? session.company->id : std::nullopt,
            .staffId = session.currentStaffMember ? session.currentStaffMember->id : std::nullopt,
            .storeId = session.currentStore ? session.currentStore->id : std::nullopt};
}

void HomeHolders::start(const DashboardContext &context) const
{
    updateContext(context);
    for (const HomeCardHolder &holder : m_holders)
        holder.startListening();
}

void HomeHolders::stop() const
{
    for (const HomeCardHolder &holder : m_holders)
        holder.stopListening();
}

void HomeHolders::updateContext(const DashboardContext &context) const
{
    for (const HomeCardHolder &holder : m_holders) {
        // HomeCardHolder::of leaves this function empty, and calling an empty std::function throws
        // std::bad_function_call.
        if (holder.updateContext)
            holder.updateContext(context);
    }
}

void HomeHolders::paused() const
{
    stop();
    logLine(u"App in background: Stream sospesi."_s);
}

void HomeHolders::resumed(const DashboardContext &context) const
{
    start(context);
    logLine(u"App in foreground: Stream riattivati."_s);
}

} // namespace korvan
