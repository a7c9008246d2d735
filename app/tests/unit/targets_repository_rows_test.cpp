// The targets repository on rows the backend no longer lets anyone write but may still hold from before
// its quota rule: played by a canned backend, since the stack refuses to store them.
#include "canned_http_server.h"
#include "core/data/row_reader.h"
#include "features/targets/data/targets_repository.h"
#include "run_task.h"

#include <supabase/client.h>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(TargetsRepositoryRows, AnOlderRowTheRecordCannotTakeReachesTheCallerAsItIs)
{
    testing::CannedHttpServer backend({.body = R"([{"id": "t1", "company_id": "c1", "store_id": "s1",
        "start_day": "2025-03-01T00:00:00", "end_day": "2025-03-31T23:59:59", "metrics": {"mnp_1": "5"}}])",
                                       .contentRange = "0-0/1"});
    supabase::ClientOptions options;
    options.autoRefreshToken = false;
    const auto client = std::make_shared<supabase::Client>(backend.url(), u"publishable"_s, options);
    TargetsRepository repository(client, [] { return std::optional(u"c1"_s); });
    // The record's own type error, never one of the repository's Italian failures.
    EXPECT_THROW((void)testing::runTask(repository.getStoreTargets(u"s1"_s)), RecordTypeError);
    EXPECT_EQ(backend.requests().size(), 1);
}

} // namespace
} // namespace korvan
