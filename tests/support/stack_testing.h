#pragma once

// Tests against the running local stack (scripts/stack.sh start), for the app, client and gateway
// trees alike. Link `korvan_stack_testing` and include this header.
//
//     class StoreRepositoryOnStack : public korvan::testing::StackTest {};   // skips, or fails in CI
//
//     TEST_F(StoreRepositoryOnStack, SeesOnlyItsOwnCompany)
//     {
//         const korvan::testing::StackAdmin admin(m_stack);
//         const auto mine = admin.createTenant(u"mine"_s);    // user + company + store + admin staff row
//         const auto theirs = admin.createTenant(u"theirs"_s);
//         supabase::Client client(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
//         korvan::testing::runTask(client.auth().signInWithPassword(mine.user.email, mine.user.password));
//         ...
//     }
//
// Outside a StackTest fixture, KORVAN_USE_STACK(stack) binds the facts in a test body or SetUp().
// A missing stack skips with one message locally and fails when KORVAN_REQUIRE_STACK=1 (the test command).

#include "blocking_http.h"   // send(): plain HTTP to the gateway
#include "outbox_reader.h"   // messages the stack "sent", links in them
#include "run_task.h"        // runTask(), waitUntil()
#include "stack_facts.h"     // StackFacts, findStack(), StackTest, KORVAN_USE_STACK
#include "superuser_session.h" // SQL behind the gateway's back
#include "test_accounts.h"   // StackAdmin: users, tenants, rows with the service key
