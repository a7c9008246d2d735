/*
 * Checks the authentication, storage and functions clients against a running backend. The tests
 * start with clients from newClient(), mostly sign up a user, and run each request to its end with
 * runTask(). The authentication tests record authStateChanged with a signal spy and compare the
 * order of events, and they use further clients to stand for a program restart or another device.
 * Storage paths begin with m_runId, which keeps the objects of a run in a folder of their own.
 */
#include "client_stack_test.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace supabase;
using namespace supabase::test_support;

namespace {

using AuthStackTest = ClientStackTest;
using StorageStackTest = ClientStackTest;
using FunctionsStackTest = ClientStackTest;

// Takes the first argument of each recorded signal, oldest first, so that a test can compare a
// whole sequence of events at once.
QList<AuthChangeEvent> eventsOf(const QSignalSpy &spy)
{
    QList<AuthChangeEvent> events;
    for (const QList<QVariant> &arguments : spy)
        events.append(arguments.at(0).value<AuthChangeEvent>());
    return events;
}

// Follows one account through its session life. The steps build on each other: later checks use
// the first refresh token, the stored file and the restarted client.
TEST_F(AuthStackTest, SignInRefreshUpdateAndSignOut)
{
    // Declared before the clients, so the directory is removed only after they are destroyed.
    QTemporaryDir dir;
    const QString sessionFile = dir.filePath(QStringLiteral("session.json"));
    auto client = newClient({.sessionStoragePath = sessionFile});
    QString email;
    signUpNewUser(*client, &email);
    // Signing up leaves the client signed in. Signing out first gives the password sign-in below
    // an empty start.
    runTask(client->auth().signOut());
    ASSERT_EQ(client->auth().currentSession(), std::nullopt);

    // Connected after the sign-up and sign-out, so their events are not in the list compared at
    // the end.
    QSignalSpy events(&client->auth(), &AuthClient::authStateChanged);
    try {
        (void)runTask(client->auth().signInWithPassword(email, QStringLiteral("wrong-password")));
        FAIL() << "a wrong password must be refused";
    } catch (const AuthException &error) {
        EXPECT_EQ(error.code(), "invalid_credentials");
        EXPECT_EQ(error.status(), 400);
        EXPECT_STREQ(error.what(), "Invalid login credentials");
    }

    const Session first = runTask(client->auth().signInWithPassword(email, password()));
    EXPECT_EQ(first.user.email, email);
    EXPECT_GT(first.expiresAt, QDateTime::currentSecsSinceEpoch());
    EXPECT_EQ(runTask(client->auth().getUser()).id, first.user.id);
    // Filled by stat() to read the permissions of the session file, which holds tokens.
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(sessionFile).constData(), &info), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits. 0600 lets the
    // owner read and write and gives group and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A refresh gives a new refresh token in place of the one used; first keeps the old one for
    // the reuse check below.
    const Session refreshed = runTask(client->auth().refreshSession());
    EXPECT_NE(refreshed.refreshToken, first.refreshToken);

    const User updated = runTask(client->auth().updateUser({.password = QStringLiteral("Client-test-pw-2")}));
    EXPECT_EQ(updated.id, first.user.id);

    // A second program start finds the stored session.
    auto restarted = newClient({.sessionStoragePath = sessionFile});
    // The spy has to be in place before initialize(), which emits the event it waits for.
    QSignalSpy restartedEvents(&restarted->auth(), &AuthClient::authStateChanged);
    runTask(restarted->initialize());
    // An assertion that stops the test, because at(0) on the next line needs an entry.
    ASSERT_EQ(restartedEvents.count(), 1);
    EXPECT_EQ(restartedEvents.at(0).at(0).value<AuthChangeEvent>(), AuthChangeEvent::initialSession);
    EXPECT_EQ(restarted->auth().currentUser().value_or(User()).id, first.user.id);

    // Reusing a rotated refresh token is refused (and ends the session on the server).
    EXPECT_THROW((void)runTask(newClient()->auth().setSession(first.refreshToken)), AuthException);

    // Ends the local side: the stored file goes away and signedOut becomes the last event.
    runTask(client->auth().signOut());
    EXPECT_FALSE(QFile::exists(sessionFile));
    // The refused password left no event, and those of the restarted client are not here because
    // the spy watches just the first one.
    EXPECT_EQ(eventsOf(events), (QList<AuthChangeEvent>{AuthChangeEvent::signedIn, AuthChangeEvent::tokenRefreshed,
                                                        AuthChangeEvent::userUpdated, AuthChangeEvent::signedOut}));
    // restarted did not sign out and still holds its tokens, so the refusal has to come from the
    // server.
    EXPECT_THROW((void)runTask(restarted->auth().getUser()), AuthException) << "the session ended on the server";
}

// Stores sessions with a changed expiry and starts a new client on each, once with the time
// already past and once with it close ahead.
TEST_F(AuthStackTest, StoredSessionsAreRefreshedAtStartAndBeforeExpiry)
{
    QTemporaryDir dir;
    const QString sessionFile = dir.filePath(QStringLiteral("session.json"));
    auto client = newClient({.sessionStoragePath = sessionFile});
    Session stale = signUpNewUser(*client);
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    // A stored session that has run out is renewed before the program uses it.
    stale.expiresAt = now - 10;
    // Replaces the file written at sign-up. The tokens are still good; only the expiry says
    // otherwise, so a renewal can succeed.
    auth::saveSession(sessionFile, stale);
    auto restarted = newClient({.sessionStoragePath = sessionFile});
    runTask(restarted->initialize());
    const std::optional<Session> renewed = restarted->auth().currentSession();
    // Stops here if there is no session, since the optional is dereferenced below.
    ASSERT_TRUE(renewed);
    EXPECT_NE(renewed->refreshToken, stale.refreshToken);
    EXPECT_GT(renewed->expiresAt, now);
    // The renewed session must also reach the file. With the used refresh token left there, the
    // next start would load a token that has been replaced.
    EXPECT_EQ(auth::loadSession(sessionFile).value_or(Session()).refreshToken, renewed->refreshToken);

    // One due in about two seconds is renewed by the timer, unasked.
    Session dueSoon = *renewed;
    // Renewal is due about 60 seconds before expiry, so 62 seconds ahead leaves about 2 to wait
    // while still counting as valid at the start.
    dueSoon.expiresAt = QDateTime::currentSecsSinceEpoch() + 62;
    auth::saveSession(sessionFile, dueSoon);
    auto third = newClient({.sessionStoragePath = sessionFile});
    QSignalSpy events(&third->auth(), &AuthClient::authStateChanged);
    runTask(third->initialize());
    // initialize() returns before the timer fires, so the test has to wait for the event.
    ASSERT_TRUE(waitUntil([&] { return eventsOf(events).contains(AuthChangeEvent::tokenRefreshed); }));
    // initialSession comes first, which shows that the stored session was taken as it was and
    // renewed later.
    EXPECT_EQ(eventsOf(events).first(), AuthChangeEvent::initialSession);
    EXPECT_NE(third->auth().currentSession().value_or(Session()).refreshToken, dueSoon.refreshToken);
}

TEST_F(AuthStackTest, SetSessionFromARefreshTokenAndRecoveryRequest)
{
    auto client = newClient();
    QString email;
    const Session session = signUpNewUser(*client, &email);
    auto other = newClient();
    QSignalSpy events(&other->auth(), &AuthClient::authStateChanged);
    // The refresh token alone is enough: the call exchanges it for a full session, with user. The
    // event is signedIn, not tokenRefreshed, as this client had no session before.
    const Session adopted = runTask(other->auth().setSession(session.refreshToken));
    EXPECT_EQ(adopted.user.id, session.user.id);
    EXPECT_EQ(eventsOf(events), QList<AuthChangeEvent>{AuthChangeEvent::signedIn});
    // Checks that the request is accepted; no mail is read here.
    EXPECT_NO_THROW(runTask(other->auth().resetPasswordForEmail(email)));
}

TEST_F(AuthStackTest, LinkFragmentsBecomeSessionsOrErrors)
{
    auto client = newClient();
    const Session session = signUpNewUser(*client);
    auto linked = newClient();
    QSignalSpy events(&linked->auth(), &AuthClient::authStateChanged);
    // Built from a real session, so the tokens work. The two-argument arg() fills both places in
    // one pass, so a token containing something like %2 would not be filled in again.
    const QString fragment =
        QStringLiteral("#access_token=%1&expires_in=3600&refresh_token=%2&token_type=bearer&type=recovery")
            .arg(session.accessToken, session.refreshToken);
    const Session fromLink =
        runTask(linked->auth().sessionFromUrl(QStringLiteral("korvanapp://set-password") + fragment));
    EXPECT_EQ(fromLink.user.id, session.user.id);
    // type=recovery adds the second event, after signedIn, so a program can ask for a new password
    // once the session exists.
    EXPECT_EQ(eventsOf(events), (QList<AuthChangeEvent>{AuthChangeEvent::signedIn, AuthChangeEvent::passwordRecovery}));

    // A bare fragment is accepted as well as a full URL. Each '+' in the description stands for a
    // space and must be decoded, as the expected message shows.
    try {
        (void)runTask(linked->auth().sessionFromUrl(QStringLiteral(
            "#error=access_denied&error_code=otp_expired&error_description=Email+link+is+invalid+or+has+expired")));
        FAIL();
    } catch (const AuthException &error) {
        EXPECT_EQ(error.code(), "otp_expired");
        EXPECT_STREQ(error.what(), "Email link is invalid or has expired");
    }
}

TEST_F(AuthStackTest, RecoveryLinkLeadsToASession)
{
    auto client = newClient();
    QString email;
    signUpNewUser(*client, &email);

    // What the recovery mail would hold, asked of the admin interface instead of a mailbox.
    HttpRequest generate;
    generate.method = "POST";
    generate.url = QUrl(m_stack.url + QStringLiteral("/auth/v1/admin/generate_link"));
    // The admin interface takes the service key, not the user's token, both as apikey and as
    // bearer.
    generate.headers = {{"apikey", m_stack.serviceKey},
                        {"Authorization", "Bearer " + m_stack.serviceKey},
                        {"Content-Type", "application/json"}};
    generate.body =
        QJsonDocument(QJsonObject{{"type", "recovery"}, {"email", email}, {"redirect_to", "korvanapp://set-password"}})
            .toJson(QJsonDocument::Compact);
    const HttpResponse link = runTask(client->transport().send(generate));
    ASSERT_EQ(link.status, 200) << link.body.toStdString();
    HttpRequest follow;
    follow.url = QUrl(QJsonDocument::fromJson(link.body).object().value(QStringLiteral("action_link")).toString());
    const HttpResponse redirect = runTask(client->transport().send(follow));
    // The transport must hand back the redirect instead of following it: the session is in the
    // fragment of the Location header, whose address is an app scheme.
    ASSERT_EQ(redirect.status, 303);

    auto linked = newClient();
    QSignalSpy events(&linked->auth(), &AuthClient::authStateChanged);
    const Session session = runTask(linked->auth().sessionFromUrl(QString::fromUtf8(redirect.header("Location"))));
    EXPECT_EQ(session.user.email, email);
    EXPECT_EQ(eventsOf(events).last(), AuthChangeEvent::passwordRecovery);
    // Changing the password proves that the session from the link is usable, not just well formed.
    EXPECT_NO_THROW((void)runTask(linked->auth().updateUser({.password = QStringLiteral("Client-test-pw-3")})));

    // The link is spent: following it again ends in an error fragment.
    const HttpResponse again = runTask(client->transport().send(follow));
    EXPECT_THROW((void)runTask(newClient()->auth().sessionFromUrl(QString::fromUtf8(again.header("Location")))),
                 AuthException);
}

TEST_F(StorageStackTest, ObjectsRoundTrip)
{
    auto client = newClient();
    signUpNewUser(*client);
    const StorageBucket bucket = client->storage().from(QStringLiteral("client-test"));
    const QString folder = m_runId;
    // The explicit length of 22 is needed because of the zero byte: without it the array would end
    // after the 14 characters before it.
    const QByteArray bytes("%PDF-1.4 test \x00\x01 bytes", 22);

    // The space and the '+' in the name test that paths are encoded; fullPath comes back unencoded
    // and with the bucket in front.
    const UploadResult uploaded = runTask(bucket.upload(folder + QStringLiteral("/a b+c.pdf"), bytes,
                                                        {.contentType = QStringLiteral("application/pdf")}));
    EXPECT_EQ(uploaded.fullPath, QStringLiteral("client-test/%1/a b+c.pdf").arg(folder));
    EXPECT_EQ(runTask(bucket.download(folder + QStringLiteral("/a b+c.pdf"))), bytes);

    try {
        (void)runTask(bucket.upload(folder + QStringLiteral("/a b+c.pdf"), bytes));
        FAIL() << "an existing object must not be overwritten without upsert";
    } catch (const StorageException &error) {
        // The status is compared as text here, unlike the numeric status of the other exceptions.
        EXPECT_EQ(error.statusCode(), "409");
    }
    // Replaces the content with "new", which the signed URL must then deliver.
    EXPECT_NO_THROW((void)runTask(bucket.upload(folder + QStringLiteral("/a b+c.pdf"), "new", {.upsert = true})));

    const QString signedUrl = runTask(bucket.createSignedUrl(folder + QStringLiteral("/a b+c.pdf"), 60));
    EXPECT_TRUE(signedUrl.startsWith(m_stack.url + QStringLiteral("/storage/v1/object/sign/")))
        << signedUrl.toStdString();
    HttpRequest fetch;
    // The URL is already percent-encoded, so it is parsed as such and the name is not encoded a
    // second time.
    fetch.url = QUrl::fromEncoded(signedUrl.toUtf8());
    // The request sets no headers of its own; what grants access is the URL.
    const HttpResponse fetched = runTask(client->transport().send(fetch));
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, "new");

    // The move takes the original name away and the copy leaves its source in place, so the folder
    // then holds copy.pdf and sub.
    runTask(bucket.move(folder + QStringLiteral("/a b+c.pdf"), folder + QStringLiteral("/sub/moved.pdf")));
    EXPECT_EQ(runTask(bucket.copy(folder + QStringLiteral("/sub/moved.pdf"), folder + QStringLiteral("/copy.pdf"))),
              folder + QStringLiteral("/copy.pdf"));
    const QJsonArray listed = runTask(bucket.list(folder));
    QStringList names;
    for (const QJsonValue &entry : listed)
        names.append(entry[QStringLiteral("name")].toString());
    // The listing covers one level: sub stands for the moved file inside it, which is not listed
    // itself.
    EXPECT_EQ(names, (QStringList{"copy.pdf", "sub"}));
    for (const QJsonValue &entry : listed) {
        if (entry[QStringLiteral("name")] == QLatin1String("sub")) {
            EXPECT_TRUE(entry[QStringLiteral("id")].isNull()) << "folders come without id";
        }
    }

    // A path that does not exist raises no error; it is just missing from the returned list, hence
    // 1 for two paths.
    const QJsonArray removed =
        runTask(bucket.remove({folder + QStringLiteral("/copy.pdf"), folder + QStringLiteral("/none.pdf")}));
    EXPECT_EQ(removed.size(), 1);
    try {
        (void)runTask(bucket.download(folder + QStringLiteral("/copy.pdf")));
        FAIL();
    } catch (const StorageException &error) {
        EXPECT_EQ(error.statusCode(), "404");
    }
}

TEST_F(StorageStackTest, PublicBucketsServeWithoutSignIn)
{
    auto client = newClient();
    signUpNewUser(*client);
    const StorageBucket bucket = client->storage().from(QStringLiteral("client-test-public"));
    const QString path = m_runId + QStringLiteral("/logo.png");
    (void)runTask(bucket.upload(path, "PNG", {.contentType = QStringLiteral("image/png")}));
    HttpRequest fetch;
    // getPublicUrl() returns the address directly, with no task to run.
    fetch.url = QUrl::fromEncoded(bucket.getPublicUrl(path).toUtf8());
    // Fetched through a new client that has not signed in, so success cannot come from the
    // uploader's session.
    const HttpResponse fetched = runTask(newClient()->transport().send(fetch));
    EXPECT_EQ(fetched.status, 200);
    EXPECT_EQ(fetched.body, "PNG");
    (void)runTask(bucket.remove({path}));
}

TEST_F(FunctionsStackTest, InvokeDecodesAnswersAndErrors)
{
    auto client = newClient();
    // The messaging functions serve people who work for a company.
    const korvan::testing::TestTenant shop =
        korvan::testing::StackAdmin(m_stack).createTenant(QStringLiteral("client-fn"));
    (void)runTask(client->auth().signInWithPassword(shop.user.email, shop.user.password));
    // The JSON answer arrives already decoded, so data can be checked as an object.
    const FunctionResponse sent = runTask(client->functions().invoke(
        QStringLiteral("send-email"),
        {.body = QJsonValue(QJsonObject{{"to", "customer@example.com"}, {"subject", "Test"}, {"text", "Ciao"}})}));
    EXPECT_EQ(sent.status, 200);
    EXPECT_TRUE(sent.data.isObject());

    try {
        (void)runTask(
            client->functions().invoke(QStringLiteral("send-email"), {.body = QJsonValue(QJsonObject{{"to", "bad"}})}));
        FAIL();
    } catch (const FunctionException &error) {
        // A refusal by the function becomes an exception that keeps the status and the decoded
        // JSON body, so callers can read the reason from details().
        EXPECT_EQ(error.status(), 400);
        EXPECT_TRUE(error.details().isObject());
    }
    try {
        (void)runTask(client->functions().invoke(QStringLiteral("client-test-no-such-function")));
        FAIL();
    } catch (const FunctionException &error) {
        // A name that is not deployed fails through the same exception type, told apart by its
        // status.
        EXPECT_EQ(error.status(), 404);
    }
}

} // namespace
