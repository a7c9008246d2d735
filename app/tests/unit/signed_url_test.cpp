/*
 * Runs getSignedUrl against a local server with one canned reply and checks the request sent, the
 * address returned and the failure let through. The call takes just a path and finds its client in
 * the service locator, so a test starts its server, registers a client for it and then calls.
 * Teardown resets the locator for the next registration.
 */
#include "canned_http_server.h"
#include "core/di/service_locator.h"
#include "core/utils/signed_url.h"

#include <supabase/client.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using korvan::testing::CannedHttpServer;

// QCoro's waitFor never returns when the awaited task throws, so the failure is caught inside a coroutine.
QCoro::Task<QString> storageFailureOf(QCoro::Task<QString> task)
{
    try {
        co_await std::move(task);
    } catch (const supabase::StorageException &error) {
        co_return error.error();
    }
    // Reached when nothing was thrown; an empty string matches no expected error, so the test
    // fails instead of hanging.
    co_return QString();
}

class SignedUrlTest : public ::testing::Test
{
protected:
    void registerClientFor(const CannedHttpServer &storage)
    {
        supabase::ClientOptions options;
        options.autoRefreshToken = false;
        sl().registerSingleton<supabase::Client>(
            std::make_shared<supabase::Client>(storage.url(), QStringLiteral("publishable"), options));
    }

    void TearDown() override { sl().reset(); }
};

TEST_F(SignedUrlTest, AsksTheDocumentsBucketForSixtySeconds)
{
    CannedHttpServer storage({.body = R"({"signedURL":"/object/sign/documents/c1/foto%20uno.jpg?token=abc"})"});
    registerClientFor(storage);

    const QString url = QCoro::waitFor(getSignedUrl(QStringLiteral("c1/foto uno.jpg")));

    // The space in the path travels as %20 while the slash stays a separator.
    EXPECT_EQ(storage.lastRequest().line, "POST /storage/v1/object/sign/documents/c1/foto%20uno.jpg HTTP/1.1");
    EXPECT_EQ(QJsonDocument::fromJson(storage.lastRequest().body).object(), QJsonObject({{"expiresIn", 60}}));
    // The reply's address is relative: the server's URL and /storage/v1 go before it, and its
    // token is kept.
    EXPECT_EQ(url, storage.url().toString() + "/storage/v1/object/sign/documents/c1/foto%20uno.jpg?token=abc");
}

TEST_F(SignedUrlTest, PassesTheBackendFailureOn)
{
    CannedHttpServer storage(
        {.status = 400, .body = R"({"statusCode":"404","error":"not_found","message":"Object not found"})"});
    registerClientFor(storage);

    // The text comes from the body's "error" field, not from its message or the HTTP status.
    EXPECT_EQ(QCoro::waitFor(storageFailureOf(getSignedUrl(QStringLiteral("missing.pdf")))), "not_found");
}

} // namespace
} // namespace korvan
