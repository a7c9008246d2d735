/*
 * Builds clients for the stack under test, each with a fifteen-second request timeout that
 * replaces the caller's, and signs up users under fresh addresses.
 */
#include "client_stack_test.h"

#include <QUuid>

namespace supabase::test_support {

std::unique_ptr<Client> ClientStackTest::newClient(ClientOptions options, std::optional<QUrl> url) const
{
    options.requestTimeout = std::chrono::seconds(15);
    return std::make_unique<Client>(url.value_or(m_stack.baseUrl()), QString::fromUtf8(m_stack.publishableKey),
                                    options);
}

Session ClientStackTest::signUpNewUser(Client &client, QString *email) const
{
    const QString address = QStringLiteral("client-%1-%2@example.com")
                                .arg(m_runId, QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
    if (email)
        *email = address;
    const AuthResponse response = runTask(client.auth().signUp(address, password()));
    // A sign-up answer may carry no session; signing in with the same address and password then
    // gets one.
    if (response.session)
        return *response.session;
    return runTask(client.auth().signInWithPassword(address, password()));
}

} // namespace supabase::test_support
