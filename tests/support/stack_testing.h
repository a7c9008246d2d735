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
//         const auto client = korvan::testing::signedInClient(m_stack, mine.user.email, mine.user.password);
//         StoreRepository stores(client, ...);
//         const auto seen = korvan::testing::runTask(stores.list());
//         ...
//     }
//
// A fixture's own SetUp() calls StackTest::SetUp() first and returns when noStack(). Outside a StackTest
// fixture, KORVAN_USE_STACK(stack) binds the facts in a test body or SetUp().
// A missing stack skips with one message locally and fails when KORVAN_REQUIRE_STACK=1 (the test command).

#include "blocking_http.h"         // send(): plain HTTP to the gateway
#include "outbox_reader.h"         // messages the stack "sent", links in them
#include "public_schema.h"         // tables, columns and keys of the exposed schema
#include "run_task.h"              // runTask(), waitUntil()
#include "seeded_tenant.h"         // a tenant filled with many rows at once, for measuring
#include "signed_in_client.h"      // a backend-library client signed in as a test user
#include "stack_facts.h"           // StackFacts, findStack(), StackTest, KORVAN_USE_STACK
#include "superuser_session.h"     // SQL behind the gateway's back
#include "tenant_switching_test.h" // TenantSwitchingTest: tenants signing in one after another on one client
#include "test_accounts.h"         // StackAdmin: users, tenants, rows with the service key
