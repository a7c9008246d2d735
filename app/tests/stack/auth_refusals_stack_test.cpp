// What the user reads when the server refuses a password or an address at sign-up or when a password is set:
// the server's own refusals, each told in its Italian sentence.
#include "features/auth/blocs/auth_cubit.h"
#include "features/auth/blocs/set_password_cubit.h"
#include "features/master_data/staff/data/staff_repository.h"

#include "stack_testing.h"

#include <supabase/client.h>

#include <gtest/gtest.h>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString kTooLong =
    u"La password è troppo lunga: al massimo 72 caratteri (le lettere accentate e i simboli contano di più)."_s;

struct Refusal
{
    const char *what;
    QString password;
    QString shown;
    // The address signed up with; a new one when empty.
    QString email;
};

class AuthRefusalsOnStack : public testing::StackTest
{
protected:
    [[nodiscard]] std::shared_ptr<supabase::Client> freshClient() const
    {
        auto client = std::make_shared<supabase::Client>(m_stack.baseUrl(), QString::fromUtf8(m_stack.publishableKey));
        testing::runTask(client->initialize());
        return client;
    }
};

TEST_F(AuthRefusalsOnStack, SignUpAndSetPasswordTellEachRefusalInItalian)
{
    const std::vector<Refusal> cases{
        {"73 letters", QString(73, u'a'), kTooLong},
        {"37 accented letters, 74 bytes", QString(37, u'è'), kTooLong},
        {"5 letters", u"abcde"_s, u"La password deve avere almeno 6 caratteri."_s},
        {"no address", u"korvan-test-1"_s, u"Indirizzo email non valido."_s, u"non-una-email"_s},
    };
    const testing::StackAdmin admin(m_stack);
    const testing::TestUser user = admin.createSignedInUser(u"refusals"_s);
    const auto signedIn = testing::signedInClient(m_stack, user.email, user.password);
    for (const Refusal &refusal : cases) {
        SCOPED_TRACE(refusal.what);
        const auto client = freshClient();
        AuthCubit signUp(client, std::make_shared<StaffRepository>(client), {});
        signUp.toggleMode();
        const QString email = refusal.email.isEmpty() ? testing::uniqueEmail(u"refused"_s) : refusal.email;
        EXPECT_FALSE(testing::runTask(signUp.submitAuth(email, refusal.password)));
        EXPECT_EQ(signUp.state().errorMessage, refusal.shown);
        if (!refusal.email.isEmpty())
            continue;

        // The page a password link opens, on a session the program already holds.
        SetPasswordCubit setPassword(signedIn, [] { return std::optional<QString>(); });
        testing::runTask(setPassword.restoreSession());
        ASSERT_TRUE(setPassword.state().sessionReady);
        testing::runTask(setPassword.setPassword(refusal.password));
        EXPECT_EQ(setPassword.state().error, refusal.shown);
        EXPECT_EQ(setPassword.state().passwordsSet, 0);
    }
}

} // namespace
} // namespace korvan
