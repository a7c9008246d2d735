#include "core/routes/deep_link_inbox.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(DeepLinkInboxTest, KeepsAPasswordLinksFragmentForOneTaker)
{
    DeepLinkInbox inbox;
    int arrived = 0;
    QObject::connect(&inbox, &DeepLinkInbox::passwordLinkArrived, &inbox, [&arrived] { ++arrived; });

    inbox.receive(u"korvanapp://customer/42/upload?name=Rossi"_s);
    EXPECT_EQ(arrived, 0);
    EXPECT_FALSE(inbox.hasPasswordFragment());

    inbox.receive(u"korvanapp://reset-password#access_token=a.b.c&refresh_token=r1&type=recovery"_s);
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(inbox.takePasswordFragment(), u"access_token=a.b.c&refresh_token=r1&type=recovery"_s);
    EXPECT_FALSE(inbox.takePasswordFragment().has_value());
}

} // namespace
} // namespace korvan
