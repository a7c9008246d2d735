/*
 * Checks how links to the program are sorted when they arrive. A password link keeps its fragment
 * in the inbox until one caller takes it, while an order form link with a record id leaves as a
 * router location through a signal. The other links tried raise neither. The same order link given
 * at start becomes the initial location instead.
 */
#include "core/root/start_address.h"
#include "core/routes/deep_link_inbox.h"
#include "core/routes/page_link.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(DeepLinkInboxTest, KeepsAPasswordLinksFragmentForOneTaker)
{
    DeepLinkInbox inbox;
    int arrived = 0;
    // The signal is delivered inside receive, so the counter can be read right after each call.
    QObject::connect(&inbox, &DeepLinkInbox::passwordLinkArrived, &inbox, [&arrived] { ++arrived; });

    inbox.receive(u"korvanapp://customer/42/upload?name=Rossi"_s);
    EXPECT_EQ(arrived, 0);
    EXPECT_FALSE(inbox.hasPasswordFragment());

    inbox.receive(u"korvanapp://reset-password#access_token=a.b.c&refresh_token=r1&type=recovery"_s);
    EXPECT_EQ(arrived, 1);
    // The fragment comes back without its leading #, and taking it empties the inbox, so the
    // second take finds nothing.
    EXPECT_EQ(inbox.takePasswordFragment(), u"access_token=a.b.c&refresh_token=r1&type=recovery"_s);
    EXPECT_FALSE(inbox.takePasswordFragment().has_value());
}

TEST(DeepLinkInboxTest, HandsOnlyAnOrderFormLinkWithARecordIdToTheRouter)
{
    const QString id = u"6d1b2c3a-1111-4222-8333-944455556666"_s;
    // Accepted links are normalised: a trailing slash is dropped and an upper-case id is lowered.
    // An extra path segment, a query or a fragment refuses the whole link rather than being cut
    // off, and "new" is no record id.
    const struct
    {
        QString link;
        std::optional<QString> location;
    } cases[] = {
        {u"korvanapp://orders/form/"_s + id, u"/orders/form/"_s + id},
        {u"korvanapp://orders/form/"_s + id + u"/"_s, u"/orders/form/"_s + id},
        {u"KORVANAPP://orders/form/"_s + id.toUpper(), u"/orders/form/"_s + id},
        {u"korvanapp://orders/form/new"_s, std::nullopt},
        {u"korvanapp://orders/form/"_s + id + u"/delete"_s, std::nullopt},
        {u"korvanapp://orders/form/"_s + id + u"?status=cancelled"_s, std::nullopt},
        {u"korvanapp://orders/form/"_s + id + u"#x"_s, std::nullopt},
        {u"korvanapp://settings/form/"_s + id, std::nullopt},
        {u"korvanapp://orders"_s, std::nullopt},
        {u"https://korvan.example.it/orders/form/"_s + id, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pageLocationOfLink(QUrl(c.link)), c.location) << c.link.toStdString();
        DeepLinkInbox inbox;
        QSignalSpy pages(&inbox, &DeepLinkInbox::pageLinkArrived);
        inbox.receive(c.link);
        // An assertion, because the next step reads the first signal, which does not exist when
        // the count is zero.
        ASSERT_EQ(pages.size(), c.location ? 1 : 0) << c.link.toStdString();
        if (c.location) {
            EXPECT_EQ(pages.first().first().toString(), *c.location);
        }
        EXPECT_FALSE(inbox.hasPasswordFragment());
    }
}

TEST(DeepLinkInboxTest, AProgramStartedByAnOrderLinkOpensOnTheOrder)
{
    const StartAddress start =
        StartAddress::from(QUrl(u"korvanapp://orders/form/6d1b2c3a-1111-4222-8333-944455556666"_s));
    EXPECT_EQ(start.initialLocation, u"/orders/form/6d1b2c3a-1111-4222-8333-944455556666"_s);
    EXPECT_FALSE(start.initialUrlFragment.has_value());
    EXPECT_FALSE(StartAddress::from(QUrl(u"korvanapp://reset-password#access_token=a"_s)).initialLocation.has_value());
}

} // namespace
} // namespace korvan
