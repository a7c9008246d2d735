// A whole read against a backend that does not read on past the rows it gave: played by a canned backend, which
// answers every page with the same rows, as one that takes no filter or offset does.
#include "canned_http_server.h"
#include "core/data/app_exception.h"
#include "core/data/every_page.h"
#include "run_task.h"

#include <supabase/client.h>
#include <supabase/exceptions.h>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(EveryPage, AReadWhosePageBringsNothingPastItsLastRowEndsWithAnError)
{
    testing::CannedHttpServer backend({.body = R"([{"id": "r1", "name": "a"}, {"id": "r2", "name": "b"}])"});
    supabase::ClientOptions options;
    options.autoRefreshToken = false;
    const auto client = std::make_shared<supabase::Client>(backend.url(), u"publishable"_s, options);
    const supabase::QueryBuilder items = client->from(u"items"_s).select();
    const std::pair<const char *, supabase::QueryBuilder> reads[] = {
        {"after the last row read", items},
        {"by offset, as no filter continues a related table's order", items.order(u"stores(name)"_s)},
    };
    for (const auto &[what, read] : reads) {
        SCOPED_TRACE(what);
        const qsizetype asked = backend.requests().size();
        try {
            const QJsonArray rows = testing::runTask(readRows(read));
            ADD_FAILURE() << "the read ended as if whole, with " << rows.size() << " rows";
        } catch (const supabase::Exception &error) {
            EXPECT_EQ(errorText(error),
                      u"Il server di KORVAN ha risposto con righe già lette invece delle successive: la lettura è "
                      "stata interrotta."_s);
        }
        EXPECT_EQ(backend.requests().size() - asked, 2) << "the second page ends the read";
    }
}

} // namespace
} // namespace korvan
